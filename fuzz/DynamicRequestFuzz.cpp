// The request texts of dynamic sub-link operations as a hostile client
// writes them: the name lookup, times, channel lists and resolution names,
// the operation channel of the rights check, and every operation on a link
// object that has no main connection (each must fail without making a
// media object or reading outside the text).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/dynamic/CompositeHelpers.h"
#include "dvrip/src/dynamic/DyOperation.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "fuzz/support/FuzzSupport.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/SystemTime.h"
#include "nettransmit/Transmit.h"

using namespace Zolva;
using namespace Zolva::DVRIP;

namespace {

const char* const kKeys[] = {"channel", "state", "stream", "fetch", "Channel", "Type", "IP", "Port", "StartTime",
                             "EndTime", "SubChannels", "SplitType", "Pause", "OffsetType", "Length", "speed"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Infra::setPrintLevel(0);
    Component::initComponentFramework();
    CDVRIPMagicBox::instance()->setCountsForTest(4, 0);
    NetTransmit::InitTransmit(2, 2048, 20, 64, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int code = data[0] % 16;
    const int mode = data[1] % 3;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    for (const char* key : kKeys) {
        const std::string value = CNetDynamicManager::GetValue(key, text);
        // A value comes out of the text, never longer than it.
        if (value.size() > text.size())
            std::abort();
        if (!value.empty() && !CDyOperation::HasKey(key, text))
            std::abort();
    }
    CNetDynamicManager::GetValue(text.substr(0, 8), text);

    Infra::SystemTime time;
    CDyOperation::parseTime(&time, text);
    std::vector<int> channels;
    parseSubChannels(text, &channels);
    if (channels.size() > text.size() / 1 + 1)
        std::abort();
    int resolution = 0;
    if (!getResolutionCode(text, &resolution) && resolution != 3)
        std::abort();
    CNetDynamicManager::instance()->GetOperationChannel(code, text);

    CDyOperation op(code);
    op.setLinkMode(mode);
    std::string fault;
    switch (code) {
    case dyMonitor:
        op.DyMonitor(text);
        break;
    case dyPlayback:
    case dyDownload:
        op.DyPlaybackStart(text, code == dyDownload);
        break;
    case dyPlayPause:
        op.DyPlayPause(text);
        break;
    case dyPlayOffset:
        op.DyControlPlay(text);
        break;
    case dyPlayStop:
        op.DyPlayStop(text);
        break;
    case dyTalk:
        op.DyTalk(text);
        break;
    case dyPreview:
        op.DyPreview(text, &fault);
        break;
    case dyPlaySpeed:
        op.DyPlayCtlSpeed(text);
        break;
    case dyReaderValue:
        op.DySetReaderValue(text);
        break;
    case dyPlayCompress:
        op.DyPlayBackCompress(text, &fault);
        break;
    case dyPlayCompressControl:
        op.DyPlayBackCompressControl(text);
        break;
    case dyMonitorPolicy:
        op.DyMonitorPolicy(text);
        break;
    default:
        break;
    }
    // Without a main connection no request makes a stream or a reader.
    if (op.captureHelper() != nullptr || op.recordProcess() != nullptr)
        std::abort();
    return 0;
}
