#include "dvrip/src/IRecordManager.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Record {

bool IRecordManager::isRecording(int)
{
    return Local::notImplemented();
}

}  // namespace Record
}  // namespace Zolva
