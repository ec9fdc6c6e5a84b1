#include "app/capture/MediaStreamSource.h"

#include <string>

#include <json/value.h>

#include "app/local/ILogicDeviceManager.h"
#include "infra/component/Component.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Local {

namespace {

const Component::ClassID localStreamSourceClass("Local.StreamSource");
const Component::ClassID remoteStreamSourceClass("Zolva2.MediaRealStream");

// The string member, or "" for anything else.
std::string textOf(const Json::Value& object, const char* key)
{
    const Json::Value& v = Utils::jsonMember(object, key);
    return v.isString() ? v.asString() : std::string();
}

} // namespace

Component::TComPtr<Stream::IStreamSource> getStreamSource(const Component::ClassID& classId,
                                                           const Component::ServerInfo& server, int channel,
                                                           int streamType)
{
    Component::IClient* client = nullptr;
    Stream::IStreamSource::IFactory* factory =
        Component::getComponentFactory<Stream::IStreamSource>(classId, server, client);
    if (factory == nullptr) {
        if (client != nullptr)
            Component::Detail::releaseUnknown(client);
        return Component::TComPtr<Stream::IStreamSource>();
    }
    return Component::Detail::wrapInstanceObject<Stream::IStreamSource>(
        factory->create(channel, streamType, "Zolva3"), client);
}

CMediaStreamSource::CMediaStreamSource(int channel, int streamType) : m_procs(8)
{
    Component::TComPtr<DeviceManager::ILogicDeviceManager> devices =
        Component::getLocalInstance<DeviceManager::ILogicDeviceManager>();
    Json::Value record;
    if (!devices || !devices->getChannel(channel, record))
        return;
    const int producerChannel = Utils::jsonGetInt(record, "Channel");
    if (textOf(record, "DeviceID") == "Local") {
        // Main stream, sub stream and snapshot of a capture task share the
        // one local source of stream type 0.
        m_inner = getStreamSource(localStreamSourceClass, Component::emptyServerInfo, producerChannel, 0);
        return;
    }
    const Json::Value& info = Utils::jsonMember(record, "DeviceInfo");
    if (textOf(info, "ProtocolType") != "Private")
        return;
    // The texts must outlive the lookup: the server information only
    // points at them.
    const std::string address = textOf(info, "Address");
    const std::string user = textOf(info, "UserName");
    const std::string password = textOf(info, "Password");
    Component::ServerInfo server = Component::emptyServerInfo;
    server.address = address.c_str();
    server.port = Utils::jsonGetInt(info, "Port");
    server.userName = user.c_str();
    server.password = password.c_str();
    Component::IClient* client = nullptr;
    Stream::IStreamSource::IFactory* factory =
        Component::getComponentFactory<Stream::IStreamSource>(remoteStreamSourceClass, server, client);
    if (factory == nullptr) {
        if (client != nullptr)
            Component::Detail::releaseUnknown(client);
        return;
    }
    m_inner = Component::Detail::wrapInstanceObject<Stream::IStreamSource>(
        factory->create(producerChannel, streamType, "Zolva"), client);
}

CMediaStreamSource::~CMediaStreamSource()
{
    if (m_inner)
        m_inner->stop(Proc(&CMediaStreamSource::onStreamFrame, this));
}

void CMediaStreamSource::destroy()
{
    delete this;
}

Infra::CVersion CMediaStreamSource::getVersion()
{
    return Infra::CVersion("CMediaStreamSource", 1, 0, 0, "", "Mar  2 2018");
}

bool CMediaStreamSource::start(Proc proc)
{
    Infra::CGuard guard(m_runMutex);
    // A consumer beyond the list's capacity would never get a frame.
    if (m_procs.attach(proc) == Infra::SignalBase::errorNoSlot)
        return false;
    if (!m_inner)
        return false;
    return m_inner->start(Proc(&CMediaStreamSource::onStreamFrame, this));
}

bool CMediaStreamSource::stop(Proc proc)
{
    Infra::CGuard guard(m_runMutex);
    // Waits for a call of that procedure on the delivery thread: once stop
    // returns, its owner may go away.
    if (m_procs.detach(proc, true) != 0)
        return true;
    if (!m_inner)
        return true;
    return m_inner->stop(Proc(&CMediaStreamSource::onStreamFrame, this));
}

void CMediaStreamSource::onStreamFrame(Stream::CMediaFrame& frame)
{
    m_procs(frame);
}

} // namespace Local
} // namespace Zolva
