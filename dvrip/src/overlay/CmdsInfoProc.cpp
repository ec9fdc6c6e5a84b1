#include "dvrip/src/overlay/CmdsInfoProc.h"

#include <algorithm>
#include <cstring>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/IOverlayCustomInfoCompact.h"
#include "infra/component/ChannelComponent.h"

namespace Zolva {
namespace DVRIP {

using Zolva2ProtocolCompact::IOverlayCustomInfoCompact;

namespace {

constexpr uint8_t kCommand = 0x61;

enum TitleType : uint8_t { typeTitle = 1, typeBackupTitle = 2 };

}  // namespace

COperation* makeInfoProc(conn* c)
{
    return new CmdsInfoProc(c);
}

CmdsInfoProc::CmdsInfoProc(conn* c)
{
    m_OprConn = c;
}

int CmdsInfoProc::OnOpStCheckAuthority()
{
    m_state = stateAllowed;
    if (requestAllowed())
        return m_state;
    logRefused();
    m_state = stateFinished;
    reply(resultNoRight);
    return m_state;
}

int CmdsInfoProc::OnOpStOnCommand()
{
    m_state = stateFinished;
    bool done = false;
    switch (m_pDVRIPHead[8]) {
    case typeTitle:
        done = OnSetTitle();
        break;
    case typeBackupTitle:
        done = SetBackupTitle();
        break;
    default:
        break;
    }
    reply(done ? resultDone : resultFailed);
    return m_state;
}

Component::TComPtr<IOverlayCustomInfoCompact> CmdsInfoProc::overlayCompact()
{
    Component::TComPtr<IOverlayCustomInfoCompact> overlay =
        Component::getComponentInstance<IOverlayCustomInfoCompact>(loginSelection());
    if (!overlay)
        DVRIP_WARN("%s::%s:%d Failed to get IOverlayCustomInfoCompact component!\n", __FILE__, __func__, __LINE__);
    return overlay;
}

bool CmdsInfoProc::OnSetTitle()
{
    Component::TComPtr<IOverlayCustomInfoCompact> overlay = overlayCompact();
    if (!overlay)
        return false;
    Zolva2ProtocolCompact::OverlayTitle title;
    title.channel = m_pDVRIPHead[12];
    title.params[0] = m_pDVRIPHead[16];
    title.params[1] = m_pDVRIPHead[20];
    title.params[2] = m_pDVRIPHead[24];
    title.text = extension(title.textLength);
    return overlay->setTitle(title);
}

bool CmdsInfoProc::SetBackupTitle()
{
    Component::TComPtr<IOverlayCustomInfoCompact> overlay = overlayCompact();
    if (!overlay)
        return false;
    uint32_t length = 0;
    const uint8_t* text = extension(length);
    char buffer[backupTitleMax + 1] = {};
    std::memcpy(buffer, text, std::min(length, backupTitleMax));
    return overlay->setBackupTitle(buffer, m_pDVRIPHead[12]);
}

void CmdsInfoProc::reply(uint8_t result)
{
    resetReplyHead(kCommand);
    m_sendHead[8] = m_pDVRIPHead[8];
    m_sendHead[12] = m_pDVRIPHead[12];
    m_sendHead[16] = result;
    if (SendBackHead(0, m_sendHead) < 0)
        DVRIP_WARN("%s:%d title reply not sent\n", __FILE__, __LINE__);
}

}  // namespace DVRIP
}  // namespace Zolva
