#include "dvrip/src/upgrade/CmdsSysUpdate.h"

#include <atomic>
#include <cstring>

#include <json/value.h>

#include "app/local/IEventManager.h"
#include "app/local/IUpgrader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/live/LiveHandlers.h"
#include "dvrip/src/core/UserHelper.h"
#include "infra/component/Component.h"
#include "infra/infra3/Mutex.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr uint8_t kReplyCommand = 0xBA;
constexpr int kNoUpgrader = -1;

std::atomic<unsigned int> g_afterStartMs{5000};
std::atomic<unsigned int> g_afterDataMs{150000};

// Who holds the upgrade, under the lock of the live handlers: an event that
// comes late finds its handler gone instead of using it.
struct UpgradeState {
    CLiveHandlers live;
    Infra::CMutex& lock = live.lock();
    int holder = kNoUpgrader;
    bool executed = false;  // the holder's end ran the upgrade
};

UpgradeState& state()
{
    static UpgradeState* s = new UpgradeState;
    return *s;
}

Component::TComPtr<Manager::IUpgrader> upgrader()
{
    return Component::getLocalInstance<Manager::IUpgrader>();
}

void setWord(uint8_t* header, size_t at, const char* word)
{
    std::memcpy(header + at, word, std::strlen(word) + 1);
}

}  // namespace

COperation* makeSysUpdate(conn* c)
{
    return new CmdsSysUpdate(c);
}

int CmdsSysUpdate::upgraderId()
{
    Infra::CGuard guard(state().lock);
    return state().holder;
}

void CmdsSysUpdate::setTimeouts(unsigned int afterStartMs, unsigned int afterDataMs)
{
    g_afterStartMs = afterStartMs;
    g_afterDataMs = afterDataMs;
}

CmdsSysUpdate::CmdsSysUpdate(conn* c) : m_timer("SysUpgrade"), m_received(0), m_sessionId(kNoUpgrader), m_attached(false)
{
    m_OprConn = c;
    int id = kNoUpgrader;
    if (CUserHelper* user = GetOperator()) {
        if (!user->getSessionID(id))
            id = kNoUpgrader;
    }
    m_sessionId = id;
    state().live.add(this);
    Component::TComPtr<Manager::IEventManager> events = Component::getLocalInstance<Manager::IEventManager>();
    if (events)
        m_attached = events->attach("Upgrade", Manager::IEventManager::EventProc(&CmdsSysUpdate::onUpgradeEvent, this));
}

CmdsSysUpdate::~CmdsSysUpdate()
{
    m_timer.stopAndWait();
    {
        UpgradeState& s = state();
        Infra::CGuard guard(s.lock);
        s.live.remove(this);
        if (m_sessionId != kNoUpgrader && s.holder == m_sessionId) {
            // The holder went away: nobody will finish or watch this
            // upgrade, so it must not keep others from theirs.
            if (!s.executed) {
                if (Component::TComPtr<Manager::IUpgrader> u = upgrader())
                    u->cancel();
                DVRIP_WARN("%s:%d upgrade of session %d cancelled: its connection closed\n", __FILE__, __LINE__,
                           m_sessionId);
            }
            s.holder = kNoUpgrader;
            s.executed = false;
        }
    }
    if (m_attached) {
        if (Component::TComPtr<Manager::IEventManager> events = Component::getLocalInstance<Manager::IEventManager>())
            events->detach("Upgrade", Manager::IEventManager::EventProc(&CmdsSysUpdate::onUpgradeEvent, this));
    }
}

int CmdsSysUpdate::OnOpStCheckAuthority()
{
    if (allowedOrRefused(kReplyCommand))
        return m_state;
    m_sendHead[24] = 15;
    sendReply(m_sendHead);
    return m_state;
}

int CmdsSysUpdate::OnOpStOnCommand()
{
    m_state = stateFinished;
    if (!upgrader()) {
        DVRIP_ERROR("%s:%d Failed to get upgrade component!\n", __FILE__, __LINE__);
        return m_state;
    }
    uint32_t length = 0;
    const uint8_t* data = extension(length);
    if (std::memcmp(m_pDVRIPHead + 10, "start", 5) == 0)
        onStart();
    else if (hdrExtLen(m_pDVRIPHead) != 0)
        onData(data, length);
    else if (std::memcmp(m_pDVRIPHead + 10, "End", 3) == 0)
        onEnd();
    return m_state;
}

void CmdsSysUpdate::onStart()
{
    UpgradeState& s = state();
    {
        Infra::CGuard guard(s.lock);
        // A connection without a login session cannot hold the upgrade:
        // its id is the one that means "nobody".
        if (s.holder != kNoUpgrader || m_sessionId == kNoUpgrader) {
            DVRIP_WARN("%s:%d Update Request isn't permitted, Upgrader=%d, CurrentUserId =%d\n", __FILE__, __LINE__,
                       s.holder, m_sessionId);
            return;
        }
        s.holder = m_sessionId;
        s.executed = false;
    }
    Component::TComPtr<Manager::IUpgrader> u = upgrader();
    if (!u || !u->prepare()) {
        DVRIP_ERROR("%s:%d Prepare for upgrade failed!\n", __FILE__, __LINE__);
        Infra::CGuard guard(s.lock);
        if (s.holder == m_sessionId)
            s.holder = kNoUpgrader;
        return;
    }
    m_received = 0;
    DVRIP_INFO("%s:%d sys upgrade start transfer data>>>\n", __FILE__, __LINE__);
    m_timer.start(Infra::CTimer::Proc(&CmdsSysUpdate::onTimeout, this), g_afterStartMs, 0);
    resetReplyHead(kReplyCommand);
    m_sendHead[8] = m_pDVRIPHead[8];
    setWord(m_sendHead, 9, "start");
    sendReply(m_sendHead);
}

void CmdsSysUpdate::onData(const uint8_t* data, uint32_t length)
{
    if (upgraderId() != m_sessionId || m_sessionId == kNoUpgrader) {
        DVRIP_WARN("%s:%d Update Request isn't permitted, Upgrader=%d, CurrentUserId =%d\n", __FILE__, __LINE__,
                   upgraderId(), m_sessionId);
        return;
    }
    m_timer.stopAndWait();
    UpgradeState& s = state();
    Infra::CGuard guard(s.lock);
    // The time-out may have freed the upgrade while the timer was stopped.
    if (s.holder != m_sessionId)
        return;
    m_received += length;
    Component::TComPtr<Manager::IUpgrader> u = upgrader();
    if (u && u->appendBuffer(data, length)) {
        m_timer.start(Infra::CTimer::Proc(&CmdsSysUpdate::onTimeout, this), g_afterDataMs, 0);
        return;
    }
    if (u)
        u->cancel();
    s.holder = kNoUpgrader;
    s.executed = false;
    DVRIP_ERROR("%s:%d Append Upgrade Data Failed\n", __FILE__, __LINE__);
}

void CmdsSysUpdate::onEnd()
{
    if (upgraderId() != m_sessionId || m_sessionId == kNoUpgrader) {
        DVRIP_WARN("%s:%d Update Request isn't permitted, Upgrader=%d, CurrentUserId =%d\n", __FILE__, __LINE__,
                   upgraderId(), m_sessionId);
        return;
    }
    DVRIP_INFO("%s:%d sys upgrade end transfer data<<<\n", __FILE__, __LINE__);
    m_timer.stopAndWait();
    UpgradeState& s = state();
    Component::TComPtr<Manager::IUpgrader> u = upgrader();
    {
        Infra::CGuard guard(s.lock);
        if (s.holder != m_sessionId)
            return;
        if (m_received == 0) {
            DVRIP_WARN("%s:%d upgrade data invalid!!!\n", __FILE__, __LINE__);
            if (u)
                u->cancel();
            s.holder = kNoUpgrader;
            s.executed = false;
            return;
        }
        s.executed = true;
    }
    // The upgrader may report its progress from this call: no lock held.
    DVRIP_INFO("%s:%d execute upgrade>>>\n", __FILE__, __LINE__);
    if (u)
        u->execute(1);
}

void CmdsSysUpdate::onTimeout(unsigned int)
{
    UpgradeState& s = state();
    Infra::CGuard guard(s.lock);
    Component::TComPtr<Manager::IUpgrader> u = upgrader();
    if (!u || m_sessionId == kNoUpgrader || s.holder != m_sessionId)
        return;
    DVRIP_WARN("%s:%d System update timeout, stop updating\n", __FILE__, __LINE__);
    u->cancel();
    s.holder = kNoUpgrader;
    s.executed = false;
}

void CmdsSysUpdate::onUpgradeEvent(const std::string& code, int, int, const Json::Value*, const Json::Value* data)
{
    UpgradeState& s = state();
    Infra::CGuard guard(s.lock);
    if (!s.live.contains(this) || code != "Upgrade" || m_sessionId == kNoUpgrader || s.holder != m_sessionId)
        return;
    const Json::Value& event = data != nullptr ? *data : Utils::jsonNull();
    const std::string stateText = Utils::jsonGetString(event, "State");
    if (stateText == "Preparing" || stateText == "Downloading")
        return;
    // This thread builds its replies apart from the service thread's.
    uint8_t header[kDvripHeaderSize] = {};
    header[kHdrCmd] = kReplyCommand;
    header[kHdrVer] = dvripVersionByte();
    if (stateText == "Upgrading") {
        header[24] = 2;
        header[26] = static_cast<uint8_t>(Utils::jsonGetInt(event, "Progress"));
    } else if (stateText == "Succeeded") {
        DVRIP_INFO("Update Succeeded.\n");
        setWord(header, 9, "right");
        s.holder = kNoUpgrader;
        s.executed = false;
    } else {
        DVRIP_WARN("Update failed.\n");
        setWord(header, 9, "error");
        s.holder = kNoUpgrader;
        s.executed = false;
    }
    sendReply(header);
}

void CmdsSysUpdate::sendReply(const uint8_t* header)
{
    if (SendBackHead(0, header) < 0)
        DVRIP_WARN("%s:%d SendBackMessage failed!\n", __FILE__, __LINE__);
}

}  // namespace DVRIP
}  // namespace Zolva
