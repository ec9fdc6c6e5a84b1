#include "dvrip/src/compact/PtzControlCompact.h"

#include <new>

#include <json/value.h>

#include "app/local/IPtz.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/CompactConfig.h"
#include "infra/component/ChannelComponent.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr unsigned int kTimerWatchdogMs = 60000;

bool isDirectOpcode(int opcode)
{
    return opcode >= 0x70 && opcode <= 0x7F;
}

// Moves, zoom, focus and iris last while the client holds them.
bool isContinuous(int32_t code)
{
    return code >= 0x01 && code <= 0x0E;
}

bool isTourCode(int32_t code)
{
    return code >= 0x1B && code <= 0x1F;
}

Component::TComPtr<Comm::IPtz> channelPtz(int channel)
{
    return Component::getComponentInstance<Comm::IPtz>(channel, Component::ComSelChannelInfo());
}

}  // namespace

CPtzControlCompact::CPtzControlCompact(int channel)
    : m_started(0),
      m_channel(channel),
      m_current{},
      m_lastStarted{},
      m_startTimer(makePtzTimer("PtzStartTimer")),
      m_stopTimer(makePtzTimer("PtzStopTimer"))
{
}

CPtzControlCompact::~CPtzControlCompact()
{
    // The stop procedure uses the start timer: it goes first.
    m_stopTimer.reset();
    m_startTimer.reset();
}

Infra::CVersion CPtzControlCompact::getVersion()
{
    return Infra::CVersion("CPtzControlCompact", 1, 0, 0, "$Rev: 23572 $", "Jul 19 2017");
}

bool CPtzControlCompact::ptzControl(const uint8_t* record)
{
    if (record == nullptr)
        return false;
    PtzControlRequest request;
    request.stop = static_cast<uint8_t>(readLE32(record));
    request.opcode = static_cast<uint8_t>(readLE32(record + 4));
    request.param1 = static_cast<int32_t>(readLE32(record + 8));
    request.param2 = static_cast<int32_t>(readLE32(record + 12));
    request.param3 = static_cast<int32_t>(readLE32(record + 16));
    return control(request);
}

bool CPtzControlCompact::control(const PtzControlRequest& request)
{
    const int opcode = request.opcode;
    const int32_t tableCode = ptzCodeOfOpcode(opcode);
    int32_t p1 = request.param1;
    if (isTourCode(tableCode))
        p1 = static_cast<int32_t>(static_cast<uint32_t>(request.param1) + 1);

    Component::TComPtr<Comm::IPtz> ptz = channelPtz(m_channel);
    if (!ptz) {
        DVRIP_ERROR("%s:%d Failed to get ptz component!\n", __FILE__, __LINE__);
        return false;
    }
    Json::Value caps;
    ptz->getCaps(caps);
    const unsigned int ptzType = Utils::jsonToUInt(Utils::jsonMember(caps, "Type"));
    const unsigned int holdMs = Utils::jsonToUInt(Utils::jsonMember(caps, "Internal"));

    if (request.stop == 1) {
        DVRIP_INFO("%s:%d >>>>>stop!!!!!\n", __FILE__, __LINE__);
        int32_t code = tableCode;
        if (isDirectOpcode(opcode))
            code = opcode;
        else if (code < 0)
            return false;  // no command has this opcode: nothing to stop
        {
            Infra::CGuard guard(m_mutex);
            m_current.code = code;
            m_current.param1 = p1;
            m_current.param2 = request.param2;
            m_current.param3 = request.param3;
        }
        m_stopTimer->stop();
        onStopTimer(static_cast<unsigned int>(m_channel));
        return false;
    }

    if (tableCode < 0 && !isDirectOpcode(opcode))
        return false;
    if (tableCode == 0x33)
        return setMatrix(request, ptzType);

    Infra::CGuard guard(m_mutex);
    PtzCommand& c = m_current;
    if (isDirectOpcode(opcode)) {
        c.code = opcode;
        c.param1 = p1;
    } else if (opcode <= findPtzOpcode(0x13)) {
        if (tableCode == 0x10) {
            if (static_cast<uint32_t>(request.param1) > 1) {
                DVRIP_ERROR("%s:%d invalid arg1[%d]\n", __FILE__, __LINE__, request.param1);
                return false;
            }
            c.code = 0x10;
            c.param1 = request.param1 == 1 ? 1 : 0;
        } else if (tableCode == 0x1D) {
            if (request.param3 == 76) {
                c.code = 0x1D;
            } else if (request.param3 == 96) {
                c.code = 0x1E;
            } else {
                DVRIP_ERROR("%s:%d invalid arg3[%d]\n", __FILE__, __LINE__, request.param3);
                return false;
            }
            c.param1 = p1;
        } else {
            c.code = tableCode;
            c.param1 = request.param2;
        }
    } else if (opcode >= findPtzOpcode(0x01) && opcode <= findPtzOpcode(0x08)) {
        c.code = tableCode;
        c.param1 = p1;
        c.param2 = request.param2;
    } else {
        // "Position", "PositionABS" and every other command take all three.
        c.code = tableCode;
        c.param1 = p1;
        c.param2 = request.param2;
        c.param3 = request.param3;
    }

    if (c.code >= 0x09 && c.code <= 0x0E && c.param1 == 0 && c.param2 == 0 && c.param3 == 0)
        return false;  // zoom, focus or iris at speed 0

    if (!isContinuous(c.code)) {
        CPtzTransform::start(m_channel, c);
        return true;
    }
    const unsigned int channel = static_cast<unsigned int>(m_channel);
    if (!(c == m_lastStarted)) {
        m_started = 1;
        m_stopTimer->stop();
        m_startTimer->stop();
        CPtzTransform::start(m_channel, c);
        m_lastStarted = c;
    } else {
        // The client repeats a held command: the start timer re-sends it
        // from now on.
        m_stopTimer->stop();
        if (m_started == 1) {
            m_started = 0;
            const unsigned int period = c.code == 0x09 || c.code == 0x0A ? 120 : 80;
            m_startTimer->start(Infra::CTimer::Proc(&CPtzControlCompact::onStartTimer, this), 0, period, channel,
                                kTimerWatchdogMs);
        }
    }
    m_stopTimer->stop();
    m_stopTimer->start(Infra::CTimer::Proc(&CPtzControlCompact::onStopTimer, this), holdMs, 0, channel,
                       kTimerWatchdogMs);
    return true;
}

bool CPtzControlCompact::setMatrix(const PtzControlRequest& request, unsigned int ptzType)
{
    if (ptzType != 2)
        return false;
    Component::TComPtr<Manager::IConfigManager> config = compactConfigManager();
    if (!config) {
        DVRIP_ERROR("%s::%s:%d Failed to get config manager component!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    Json::Value table;
    config->getConfig("Ptz", table);
    Json::Value* entry = writableEntry(table, static_cast<Json::ArrayIndex>(m_channel));
    if (entry == nullptr)
        return false;
    (*entry)["NumberInMatrixs"] = static_cast<Json::UInt>(request.param1);
    (*entry)["Address"] = static_cast<Json::UInt>(request.param2);
    submitCompactConfig(config, "Ptz", table);
    return true;
}

void CPtzControlCompact::onStartTimer(unsigned int)
{
    if (!channelPtz(m_channel))
        return;
    Infra::CGuard guard(m_mutex);
    CPtzTransform::start(m_channel, m_current);
}

void CPtzControlCompact::onStopTimer(unsigned int)
{
    if (!channelPtz(m_channel))
        return;
    // Without the mutex: a start call under way may be waiting for it.
    m_startTimer->stopAndWait();
    Infra::CGuard guard(m_mutex);
    CPtzTransform::stop(m_channel, m_current);
    m_lastStarted = PtzCommand{};
}

namespace {

class CPtzControlCompactFactory
    : public Zolva2ProtocolCompact::TMapCompactFactory<Zolva2ProtocolCompact::IPtzControlCompact,
                                                       CPtzControlCompact> {
public:
    Component::IUnknown* create(int channel) override
    {
        // The channel comes from the peer's request: only the device's own
        // channels get a compact, which then lives for the process.
        if (channel < 0 || channel >= CDVRIPMagicBox::instance()->getChannelCount())
            return nullptr;
        return compactFor(channel, [channel] { return new (std::nothrow) CPtzControlCompact(channel); });
    }
};

}  // namespace

void initPtzControlCompactFactory()
{
    Zolva2ProtocolCompact::initCompactFactory<CPtzControlCompactFactory>();
}

}  // namespace DVRIP
}  // namespace Zolva
