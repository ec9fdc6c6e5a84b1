#include "dvrip/src/core/DvripHeader.h"

#include <atomic>

namespace Zolva {
namespace DVRIP {

namespace {
std::atomic<int> g_protocolVersion{6};
}

int getProtocolVersion()
{
    return g_protocolVersion.load();
}

void setProtocolVersion(int version)
{
    g_protocolVersion.store(version);
}

uint8_t dvripVersionByte()
{
    return static_cast<uint8_t>(((getProtocolVersion() & 0x0F) << 4) | 0x08);
}

}  // namespace DVRIP
}  // namespace Zolva
