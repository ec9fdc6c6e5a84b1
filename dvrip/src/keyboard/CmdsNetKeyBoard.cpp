#include "dvrip/src/keyboard/CmdsNetKeyBoard.h"

#include <atomic>
#include <cmath>
#include <string>

#include <json/value.h>

#include "app/local/IHumanInput.h"
#include "app/local/IPtz.h"
#include "app/local/ISplit.h"
#include "app/local/IUserManager.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/auth/SessionLogin.h"
#include "infra/component/ChannelComponent.h"
#include "infra/utils/JsonRead.h"
#include "infra/utils/SecretMask.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr uint8_t kCommand = 0x98;

enum KeyCode : uint8_t {
    codeLogin = 0xFE,
    codeMode = 0x21,
    codeChannel = 0x36,
    codeSplitChannel = 51,
    codeNothing = 54,
    codeWheelDown = 73,
    codeWheelUp = 74,
    codeSplitNine = 160,
    codeSplitTen = 161,
    codeSplitBy = 162,
    codeFocus = 40,
};

enum InputKind : int { deviceKeyboard = 3, typePress = 1, typeRelease = 2, typeWheel = 16, keyWheel = 251 };

// Shared by every connection; only the service thread touches them.
std::atomic<int32_t> g_ptzMode{1};
std::atomic<int32_t> g_ptzChannel{1};

struct KeyRow {
    uint8_t code;
    int16_t key;
};

const KeyRow kKeys[] = {
    {10, 38},  {11, 40},  {12, 37},  {13, 39},  {14, 27},  {15, 13},  {16, 179}, {17, 221}, {18, 187}, {19, 189},
    {20, 177}, {21, 176}, {22, 8},   {23, 219}, {24, 8},   {25, 112}, {26, 145}, {27, 119}, {28, 120}, {29, 122},
    {30, 123}, {31, 17},  {32, 255}, {34, 103}, {35, 105}, {36, 97},  {37, 99},  {38, 100}, {39, 102}, {40, 101},
    {41, 98},  {42, 111}, {43, 110}, {44, 96},  {45, 107}, {46, 106}, {47, 109}, {48, 0},   {49, 0},   {50, 0},
    {56, 104}, {69, 161}, {70, 162}, {71, 163}, {72, 164},
};

// What a PTZ argument is made of.
enum Arg : uint8_t { argNone, argTilt, argPan, argK4, argK5, argK5High, argK5Low };

struct PtzRow {
    uint8_t key;
    int32_t code;
    // The code when K[4] is 0 (-1: the same).
    int32_t codeForZero;
    Arg arg1, arg2, arg3;
};

const PtzRow kPtzRows[] = {
    {10, 2, -1, argTilt, argNone, argNone},   {65, 2, -1, argTilt, argNone, argNone},
    {11, 7, -1, argTilt, argNone, argNone},   {66, 7, -1, argTilt, argNone, argNone},
    {12, 4, -1, argPan, argNone, argNone},    {67, 4, -1, argPan, argNone, argNone},
    {13, 5, -1, argPan, argNone, argNone},    {68, 5, -1, argPan, argNone, argNone},
    {69, 1, -1, argTilt, argPan, argNone},    {70, 6, -1, argTilt, argPan, argNone},
    {71, 3, -1, argTilt, argPan, argNone},    {72, 8, -1, argTilt, argPan, argNone},
    {34, 10, -1, argNone, argNone, argNone},  {35, 9, -1, argNone, argNone, argNone},
    {73, 10, -1, argK4, argNone, argNone},    {74, 9, -1, argK4, argNone, argNone},
    {36, 14, -1, argNone, argNone, argNone},  {37, 13, -1, argNone, argNone, argNone},
    {38, 12, -1, argNone, argNone, argNone},  {39, 11, -1, argNone, argNone, argNone},
    {41, 52, -1, argK5High, argK4, argK5Low}, {42, 25, 26, argK4, argNone, argNone},
    {43, 29, 30, argK4, argNone, argNone},    {44, 34, 35, argK4, argNone, argNone},
    {45, 18, -1, argK4, argNone, argNone},    {46, 20, -1, argK4, argNone, argNone},
    {47, 19, -1, argK4, argNone, argNone},    {48, 40, -1, argNone, argNone, argNone},
    {49, 0, -1, argNone, argNone, argNone},   {50, 0, -1, argNone, argNone, argNone},
    {94, 0, -1, argNone, argNone, argNone},   {80, 23, -1, argK4, argNone, argNone},
    {81, 24, -1, argK4, argNone, argNone},    {88, 27, -1, argK4, argK5, argNone},
    {89, 28, -1, argK4, argK5, argNone},      {90, 31, -1, argK4, argNone, argNone},
    {91, 32, -1, argK4, argNone, argNone},    {92, 33, -1, argK4, argNone, argNone},
    {93, 21, 22, argNone, argNone, argNone},  {97, 44, -1, argNone, argNone, argNone},
    {98, 45, -1, argNone, argNone, argNone},  {99, 46, -1, argNone, argNone, argNone},
    {100, 47, -1, argNone, argNone, argNone}, {101, 42, -1, argNone, argNone, argNone},
    {102, 41, -1, argNone, argNone, argNone},
};

int32_t argOf(Arg arg, const uint8_t* k, int tilt, int pan)
{
    switch (arg) {
    case argTilt:
        return tilt;
    case argPan:
        return pan;
    case argK4:
        return k[4];
    case argK5:
        return k[5];
    case argK5High:
        return k[5] >> 4;
    case argK5Low:
        return k[5] & 0x0F;
    default:
        return 0;
    }
}

// A speed of the head's range in 48 steps, K[4] of them, in single
// precision and cut towards zero (a range the integers cannot hold ends at
// their limits).
int speedOf(const Json::Value& caps, const char* maxName, const char* minName, uint8_t steps)
{
    const float range = static_cast<float>(Utils::jsonGetDouble(caps, maxName) - Utils::jsonGetDouble(caps, minName));
    const float speed = range * 1.0f / 48 * steps;
    if (std::isnan(speed))
        return 0;
    if (speed >= 2147483647.0f)
        return INT32_MAX;
    if (speed <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int>(speed);
}

class CTransformTarget : public CmdsNetKeyBoard::IPtzTarget {
public:
    bool start(int channel, const PtzCommand& command) override { return CPtzTransform::start(channel, command); }
    bool stop(int channel, const PtzCommand& command) override { return CPtzTransform::stop(channel, command); }
};

CTransformTarget g_transform;
std::atomic<CmdsNetKeyBoard::IPtzTarget*> g_ptzTarget{&g_transform};

uint8_t checksum(const uint8_t* bytes)
{
    unsigned sum = 0;
    for (int i = 0; i < CmdsNetKeyBoard::frameSize - 1; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(sum);
}

}  // namespace

void CmdsNetKeyBoard::setPtzTarget(IPtzTarget* target)
{
    g_ptzTarget.store(target != nullptr ? target : &g_transform);
}

int32_t CmdsNetKeyBoard::ptzMode()
{
    return g_ptzMode.load();
}

int32_t CmdsNetKeyBoard::ptzChannel()
{
    return g_ptzChannel.load();
}

COperation* makeNetKeyBoard(conn* c)
{
    return new CmdsNetKeyBoard(c);
}

CmdsNetKeyBoard::CmdsNetKeyBoard(conn* c)
{
    m_OprConn = c;
}

CmdsNetKeyBoard::~CmdsNetKeyBoard() = default;

bool CmdsNetKeyBoard::frameValid(const uint8_t* frame)
{
    return frame[0] == 0x90 && frame[1] == 0xFF && frame[7] == checksum(frame);
}

int CmdsNetKeyBoard::virtualKeyOf(uint8_t code)
{
    if (code <= 9)
        return '0' + code;
    if (code >= 65 && code <= 68)
        return code - 27;
    for (const KeyRow& row : kKeys)
        if (row.code == code)
            return row.key;
    return -1;
}

bool CmdsNetKeyBoard::ptzCommandOf(const uint8_t* frame, int tilt, int pan, PtzCommand& command)
{
    command = PtzCommand{};
    const uint8_t k4 = frame[4];
    if (frame[2] == codeFocus) {
        // Only 1 and 0 name a command here, each with itself as argument.
        if (k4 == 1 || k4 == 0) {
            command.code = k4 == 1 ? 16 : 17;
            command.param1 = k4;
        }
        return true;
    }
    for (const PtzRow& row : kPtzRows) {
        if (row.key != frame[2])
            continue;
        command.code = k4 == 0 && row.codeForZero >= 0 ? row.codeForZero : row.code;
        command.param1 = argOf(row.arg1, frame, tilt, pan);
        command.param2 = argOf(row.arg2, frame, tilt, pan);
        command.param3 = argOf(row.arg3, frame, tilt, pan);
        return true;
    }
    return false;
}

int CmdsNetKeyBoard::OnOpStCheckAuthority()
{
    m_state = stateAllowed;
    // The mode and channel are every connection's: nobody who has not
    // logged in may change them, nor type or steer.
    if (m_OprConn != nullptr && m_OprConn->loggedIn == 1)
        return m_state;
    DVRIP_WARN("%s,%d keyboard frame before login dropped\n", __FILE__, __LINE__);
    m_state = stateFinished;
    return m_state;
}

int CmdsNetKeyBoard::OnOpStOnCommand()
{
    m_state = stateFinished;
    if (m_pDVRIPHead[kHdrCmd] != kCommand) {
        DVRIP_WARN("%s(%d)--\n", __FILE__, __LINE__);
        DVRIP_WARN("Not Support Command:0x%0x\n", m_pDVRIPHead[kHdrCmd]);
        return m_state;
    }
    onKeyFrame(m_pDVRIPHead + frameOffset);
    return m_state;
}

void CmdsNetKeyBoard::onKeyFrame(const uint8_t* frame)
{
    if (!frameValid(frame))
        return;
    switch (frame[2]) {
    case codeLogin:
        g_ptzMode.store(0);
        NetKeyBoardLogin(frame);
        return;
    case codeMode:
        if (frame[4] == 1 || frame[4] == 0) {
            g_ptzMode.store(frame[4]);
            return;
        }
        break;
    case codeChannel:
        g_ptzChannel.store(frame[4]);
        return;
    default:
        break;
    }
    if (!requestAllowed()) {
        logRefused();
        return;
    }
    if (g_ptzMode.load() == 1)
        OnNKBDPtzCtrl(frame, g_ptzChannel.load());
    else
        injectKey(frame);
}

void CmdsNetKeyBoard::injectKey(const uint8_t* frame)
{
    if (!frameValid(frame))
        return;
    Component::TComPtr<Display::ISplit> split =
        Component::getComponentInstance<Display::ISplit>(0, Component::localClassId, Component::emptyServerInfo);
    const uint8_t code = frame[2];
    const uint8_t k4 = frame[4];
    int key = -1;
    switch (code) {
    case codeSplitChannel:
        if (split) {
            split->setChannel(0, (k4 + 256 * frame[5]) - 1);
            return;
        }
        key = '0' + k4;
        break;
    case codeWheelDown:
    case codeWheelUp:
        if (Component::TComPtr<GDI::IHumanInput> input = Component::getLocalInstance<GDI::IHumanInput>())
            input->input(deviceKeyboard, typeWheel, keyWheel, (code == codeWheelDown ? -100 : 100) * k4, 0, 0);
        return;
    case codeSplitNine:
    case codeSplitTen:
        if (split)
            split->setMode(code == codeSplitNine ? 9 : 10, 0);
        return;
    case codeSplitBy:
        if (split && k4 == 8)
            split->setMode(4, 0);
        else if (split && k4 == 64)
            split->setMode(11, 0);
        return;
    case codeNothing:
        return;
    default:
        key = virtualKeyOf(code);
        break;
    }
    if (key < 0)
        return;
    if (Component::TComPtr<GDI::IHumanInput> input = Component::getLocalInstance<GDI::IHumanInput>())
        input->input(deviceKeyboard, frame[3] != 0 ? typePress : typeRelease, key, 0, 0, 0);
}

void CmdsNetKeyBoard::OnNKBDPtzCtrl(const uint8_t* frame, int channel)
{
    if (channel < 0 || channel > CDVRIPMagicBox::instance()->getChannelCount())
        return;
    // Keyboard channels count from 1; 0 also names the first.
    if (channel > 0)
        --channel;
    Component::TComPtr<Comm::IPtz> ptz =
        Component::getComponentInstance<Comm::IPtz>(channel, Component::ComSelChannelInfo());
    if (!ptz) {
        DVRIP_WARN("%s::%s:%d Failed to get ptz component!\n", __FILE__, __func__, __LINE__);
        return;
    }
    Json::Value caps;
    ptz->getCaps(caps);
    const int tilt = speedOf(caps, "TileSpeedMax", "TileSpeedMin", frame[4]);
    const int pan = speedOf(caps, "PanSpeedMax", "PanSpeedMin", frame[4]);
    PtzCommand command;
    if (!ptzCommandOf(frame, tilt, pan, command))
        return;
    DVRIP_INFO("NetKeyboard, PTZ comm. arg1:%d arg2:%d arg3:%d reserved:%d\n", command.param1, command.param2,
               command.param3, command.param4);
    IPtzTarget* target = g_ptzTarget.load();
    if (frame[3] == 1)
        target->start(channel, command);
    else if (frame[3] == 0 && command.code >= 1 && command.code <= 14)
        target->stop(channel, command);
}

void CmdsNetKeyBoard::NetKeyBoardLogin(const uint8_t* frame)
{
    Component::TComPtr<Manager::IUserManager> users = Component::getLocalInstance<Manager::IUserManager>();
    if (!users) {
        DVRIP_WARN("%s::%s:%d Failed to get user manager component!\n", __FILE__, __func__, __LINE__);
        return;
    }
    CUserHelper* helper = GetOperator();
    if (frame[5] == 0xFF) {
        // A keyboard's logout ends the session's login; no account changes.
        if (helper != nullptr)
            helper->logout();
        if (m_keyboard)
            m_keyboard->logout();
        // The next login checks the credentials again.
        m_keyboard = Component::TComPtr<Component::IClient>();
        return;
    }
    resetReplyHead(kCommand);
    uint8_t* reply = m_sendHead + frameOffset;
    reply[0] = 0x90;
    reply[1] = 0xFF;
    reply[2] = codeLogin;

    bool loggedIn = false;
    if (helper != nullptr) {
        const std::string name = helper->userName();
        const std::string password = helper->getPassword();
        const std::string passwordType = helper->getPasswordType();
        const std::string authorityType = helper->getAuthorityType();
        DVRIP_INFO("%s::%s:%d name = %s, password = %s \n", __FILE__, __func__, __LINE__, name.c_str(),
                   Utils::kSecretMask);
        Component::ServerInfo target{};
        target.address = "127.0.0.1";
        target.port = 5000;
        target.userName = name.c_str();
        target.password = password.c_str();
        target.clientType = "NetKeyBoard";
        target.ipAddr = m_OprConn != nullptr ? m_OprConn->peerIp : "";
        target.passwordType = passwordType.c_str();
        target.authorityType = authorityType.c_str();
        if (!m_keyboard)
            m_keyboard = createLoginClient(target);
        if (m_keyboard) {
            // A client that never logged in counts as broken.
            const bool broken = !Component::clientIsLogined(m_keyboard.get()) || m_keyboard->checkBroken();
            loggedIn = !broken || Component::clientLogin(m_keyboard.get());
        }
    }
    DVRIP_INFO("%s::%s:%d loginSuccess = %d \n", __FILE__, __func__, __LINE__, loggedIn ? 1 : 0);
    if (!loggedIn)
        DVRIP_WARN("CmdsNetKeyBoard::NetKeyBoardLogin>>>>>login user failed\n");
    reply[3] = loggedIn ? 1 : 0;
    reply[5] = loggedIn ? frame[5] : 2;
    reply[7] = checksum(reply);
    const int sent = SendBackHead(0, m_sendHead);
    if (sent < 0) {
        DVRIP_WARN("%s(%d)--\n", __FILE__, __LINE__);
        DVRIP_WARN("SBM Error(%d).\n", sent);
    }
}

}  // namespace DVRIP
}  // namespace Zolva
