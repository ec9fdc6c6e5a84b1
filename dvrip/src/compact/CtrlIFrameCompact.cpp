#include "dvrip/src/compact/CtrlIFrameCompact.h"

#include "app/local/IDevVideoEnc.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "infra/component/Component.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace DVRIP {

Infra::CVersion CCtrlIFrameCompact::getVersion()
{
    return Infra::CVersion("ICtrlIFrameCompact", 1, 0, 0, "", "Jul 19 2017");
}

bool CCtrlIFrameCompact::ctrlIFrame(const uint8_t* record)
{
    if (record == nullptr)
        return false;
    return ctrlIFrame(CtrlIFrameRequest{static_cast<int32_t>(readLE32(record)),
                                        static_cast<int32_t>(readLE32(record + 4))});
}

bool CCtrlIFrameCompact::ctrlIFrame(const CtrlIFrameRequest& request)
{
    if (request.channel < 0 || request.channel >= CDVRIPMagicBox::instance()->getChannelCount())
        return false;
    Component::TComPtr<Media::IDevVideoEnc> encoder = Component::getComponentInstance<Media::IDevVideoEnc>(
        request.channel, 0, request.stream, Component::localClassId, Component::emptyServerInfo);
    if (!encoder)
        return false;
    return encoder->setIFrame();
}

void initCtrlIFrameFactory()
{
    using namespace Zolva2ProtocolCompact;
    initCompactFactory<TStaticCompactFactory<ICtrlIFrameCompact, CCtrlIFrameCompact>>();
}

}  // namespace DVRIP
}  // namespace Zolva
