#include "dvrip/src/config/ConfigNames.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

const NameValue kVideoStandardNames[] = {{"PAL", 0}, {"NTSC", 1}, {"SECAM", 2}, {nullptr, 0}};

const NameValue kParityNames[] = {{"None", 0}, {"Odd", 1}, {"Even", 2}, {"Mark", 3}, {"Space", 4}, {nullptr, 0}};

const NameValue kStopBitNames[] = {{"1", 0}, {"1.5", 1}, {"2", 2}, {nullptr, 0}};

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
