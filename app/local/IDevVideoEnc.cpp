#include "app/local/IDevVideoEnc.h"

#include "app/local/NotImplemented.h"
#include "infra/memory/Packet.h"

namespace Zolva {
namespace Media {

using Local::notImplemented;

bool IDevVideoEnc::getChipId(int&) { return notImplemented(); }
bool IDevVideoEnc::getChipsLadenBitrate(unsigned int&) { return notImplemented(); }
bool IDevVideoEnc::getCompressionTypes(Json::Value&) { return notImplemented(); }
bool IDevVideoEnc::getCoverCount(int&) { return notImplemented(); }
bool IDevVideoEnc::getTitleCount(int&) { return notImplemented(); }
bool IDevVideoEnc::getMaxSnapFps(float&) { return notImplemented(); }
bool IDevVideoEnc::getTemporaryFormat(Json::Value&) { return notImplemented(); }
bool IDevVideoEnc::setTemporaryFormat(const Json::Value&) { return notImplemented(); }
bool IDevVideoEnc::restorePresetFormat() { return notImplemented(); }
bool IDevVideoEnc::setIFrame() { return notImplemented(); }
Memory::CPacket IDevVideoEnc::getSnapshot(int)
{
    notImplemented();
    return Memory::CPacket();
}
bool IDevVideoEnc::getState(int&) { return notImplemented(); }
bool IDevVideoEnc::getBitrate(int&) { return notImplemented(); }
bool IDevVideoEnc::isAlive() { return notImplemented(); }
bool IDevVideoEnc::getChipType(std::string&) { return notImplemented(); }
bool IDevVideoEnc::getCaps(Json::Value&) { return notImplemented(); }

} // namespace Media
} // namespace Zolva
