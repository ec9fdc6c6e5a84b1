#include "dvrip/src/sharecom/SendShareCommData.h"

#include <cstring>
#include <vector>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Operation.h"
#include "dvrip/src/compact/IShareCommCompact.h"

namespace Zolva {
namespace DVRIP {

using Zolva2ProtocolCompact::IShareCommCompact;

namespace {

constexpr uint8_t kCommand = 0x20;
constexpr uint8_t kSubSendBack = 3;

}  // namespace

CSendShareCommData::CSendShareCommData(uint32_t port, uint32_t portTypeIndex, COperation* owner, uint8_t multiPort,
                                       const Component::ComSelChannelInfo& selection)
    : m_port(port), m_portType(portTypeIndex), m_clientId(selection.clientId), m_owner(owner), m_head()
{
    m_head[kHdrCmd] = kCommand;
    m_head[kHdrVer] = dvripVersionByte();
    m_head[8] = static_cast<uint8_t>(portTypeIndex);
    m_head[9] = kSubSendBack;
    m_head[15] = static_cast<uint8_t>(port);
    m_head[16] = multiPort;
    DVRIP_INFO("%s::%s:%d shareComm(%p) this(%p) m_port(%d)\n", __FILE__, __func__, __LINE__,
               static_cast<void*>(owner), static_cast<void*>(this), static_cast<int>(port));
}

bool CSendShareCommData::setDataBack(bool on)
{
    Component::TComPtr<IShareCommCompact> comm = Component::getComponentInstance<IShareCommCompact>(
        m_portType, m_port, Component::ComSelChannelInfo(-1, nullptr, m_clientId));
    if (!comm) {
        DVRIP_WARN("%s::%s:%d Failed to get shareComm component!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    if (!comm->setCommDataProc(on, IShareCommCompact::DataProc(&CSendShareCommData::OnComData, this))) {
        if (on)
            DVRIP_WARN("%s::%s:%d Failed to setCommDataBack[true]!\n", __FILE__, __func__, __LINE__);
        else
            DVRIP_WARN("%s::%s:%d Failed to setCommDataBack[false]!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    return true;
}

bool CSendShareCommData::setCallBack()
{
    return setDataBack(true);
}

bool CSendShareCommData::removeCallBack()
{
    return setDataBack(false);
}

void CSendShareCommData::OnComData(const uint8_t* data, int32_t length)
{
    if (data == nullptr || length < 0)
        return;
    Infra::CGuard guard(m_lock);
    if (m_owner == nullptr) {
        DVRIP_WARN("%s::%s:%d Failed to Send back CommData!\n", __FILE__, __func__, __LINE__);
        return;
    }
    std::vector<uint8_t> message(m_head, m_head + kDvripHeaderSize);
    writeLE32(message.data() + kHdrExtLen, static_cast<uint32_t>(length));
    message.insert(message.end(), data, data + length);
    m_owner->SendBackMessage(0, message.data(), static_cast<uint32_t>(message.size()));
}

void CSendShareCommData::detachOwner()
{
    Infra::CGuard guard(m_lock);
    m_owner = nullptr;
}

void CSendShareCommData::retire(CSendShareCommData* sender)
{
    static Infra::CMutex lock;
    static std::vector<CSendShareCommData*>* retired = new std::vector<CSendShareCommData*>;
    Infra::CGuard guard(lock);
    retired->push_back(sender);
}

}  // namespace DVRIP
}  // namespace Zolva
