// The 0xF5 configuration service: one request handed to the service as the
// command handler hands it (parsed JSON), over stored tables that the input
// also gives, as a hand-edited "config1" could hold them. The input is the
// request text, optionally followed by a NUL byte and a JSON object of
// stored tables; its member "DetectCaps" is what the video-detection
// component reports. The device has two channels and two alarm inputs.

#include <cstdlib>
#include <cstring>
#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IDevVideoDetect.h"
#include "dvrip/src/IAlarm.h"
#include "dvrip/src/compact/CompactFactories.h"
#include "dvrip/src/compact/f5compact/IF5ServiceCompact.h"
#include "fuzz/support/FuzzComponents.h"
#include "fuzz/support/FuzzSupport.h"
#include "infra/component/Component.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

using namespace Zolva;

namespace {

using VlFuzz::FuzzConfigManager;
using VlFuzz::TFuzzComponent;
using VlFuzz::TFuzzFactory;

Json::Value g_tables;

class FuzzAlarm : public TFuzzComponent<Comm::IAlarm> {
public:
    bool getAlarmInCount(int& n) override
    {
        n = 2;
        return true;
    }
};

class FuzzVideoDetect : public TFuzzComponent<Media::IDevVideoDetect> {
public:
    bool getCaps(Json::Value& caps) override
    {
        caps = Utils::jsonMember(g_tables, "DetectCaps");
        return true;
    }
};

class FuzzVideoDetectFactory : public Media::IDevVideoDetect::IFactory {
public:
    FuzzVideoDetectFactory() { registerFactory(Media::IDevVideoDetect::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(int) override { return &m_object; }

private:
    FuzzVideoDetect m_object;
};

Component::TComPtr<Zolva2ProtocolCompact::IF5ServiceCompact>* g_service = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VlFuzz::startDeviceFolder(2, 0);
    new TFuzzFactory<Manager::IConfigManager, FuzzConfigManager>();
    new TFuzzFactory<Comm::IAlarm, FuzzAlarm>();
    new FuzzVideoDetectFactory();
    DVRIP::initCompactFactories();
    FuzzConfigManager::tables = &g_tables;
    Infra::setPrintLevel(0);
    g_service = new Component::TComPtr<Zolva2ProtocolCompact::IF5ServiceCompact>(
        Component::getLocalInstance<Zolva2ProtocolCompact::IF5ServiceCompact>());
    if (!*g_service)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    const char* split = static_cast<const char*>(std::memchr(begin, '\0', size));
    Json::Value request;
    Utils::jsonParse(begin, split != nullptr ? split : end, request);
    g_tables = Json::Value();
    if (split != nullptr)
        Utils::jsonParse(split + 1, end, g_tables);

    const Json::Value before = request;
    Json::Value reply;
    int result = -1;
    bool ok = (*g_service)->processRequest(request, reply, result);
    if (result < 0 || result > 2 || ok != (result == 0) || !(request == before))
        std::abort();
    if (!ok && !reply.isNull())
        std::abort();
    Utils::jsonWriteCompact(reply);
    return 0;
}
