#include "netautoadaptor/encodeadjust/INAAVideoEnc.h"

#include "infra/infra3/Error.h"

namespace Zolva {
namespace NetAutoAdaptor {

namespace {
bool notImplemented()
{
    Infra::setLastError(0x10030010);
    return false;
}
}  // namespace

bool INAAVideoEnc::getTemporaryFormat(VideoFormat&) { return notImplemented(); }
bool INAAVideoEnc::setTemporaryFormat(const VideoFormat&) { return notImplemented(); }
bool INAAVideoEnc::restorePresetFormat() { return notImplemented(); }
bool INAAVideoEnc::getFormatRange(VideoFormat&, VideoFormat&) { return notImplemented(); }

}  // namespace NetAutoAdaptor
}  // namespace Zolva
