// The 0xF5 configuration service: one request handed to the service as the
// command handler hands it (parsed JSON), over stored tables that the input
// also gives, as a hand-edited "config1" could hold them. The input is the
// request text, optionally followed by a NUL byte and a JSON object of
// stored tables. Its members also give what the components report:
// "DetectCaps" the video-detection capabilities, "EncodeCaps" the
// encoder's, "PtzProtocols" the PTZ head's protocol list, "LocalesCaps"
// the locales capabilities, "Cameras" the logic channels' camera entries
// (a missing one is refused) and "Recording" which channels record. The
// device has two channels and two alarm inputs.
//
// The request is also handed to a fresh processor of its type outside the
// service, whose guard would turn an exception into a failure answer: no
// conversion may throw.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IDevVideoDetect.h"
#include "app/local/IEncode.h"
#include "app/local/ILocales.h"
#include "app/local/ILogicDeviceManager.h"
#include "app/local/IPtz.h"
#include "app/local/IRecordManager.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/compact/CompactFactories.h"
#include "dvrip/src/compact/f5compact/IF5ServiceCompact.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgProcessorFactory.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgValueBaseProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/F5ConfigTypes.h"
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
    bool getInSlots(int& n) override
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

class FuzzEncode : public TFuzzComponent<Media::IEncode> {
public:
    bool getConfigCaps(int, int, const Json::Value&, Json::Value& caps) override { return answer(caps); }
    bool getConfigCaps(const Json::Value&, Json::Value& caps) override { return answer(caps); }

private:
    static bool answer(Json::Value& caps)
    {
        caps = Utils::jsonMember(g_tables, "EncodeCaps");
        return true;
    }
};

class FuzzPtz : public TFuzzComponent<Comm::IPtz> {
public:
    bool getProtocolList(Json::Value& list) override
    {
        list = Utils::jsonMember(g_tables, "PtzProtocols");
        return true;
    }
};

class FuzzLocales : public TFuzzComponent<Manager::ILocales> {
public:
    bool getCaps(Json::Value& caps) override
    {
        caps = Utils::jsonMember(g_tables, "LocalesCaps");
        return true;
    }
};

class FuzzLogicDevices : public TFuzzComponent<DeviceManager::ILogicDeviceManager> {
public:
    bool getChannel(int channel, Json::Value& camera) override
    {
        camera = Utils::jsonIndex(Utils::jsonMember(g_tables, "Cameras"), channel);
        return !camera.isNull();
    }
};

class FuzzRecorder : public TFuzzComponent<Record::IRecordManager> {
public:
    bool getState(int channel, bool& recording) override
    {
        recording = Utils::jsonToBool(Utils::jsonIndex(Utils::jsonMember(g_tables, "Recording"), channel));
        return true;
    }
};

Component::TComPtr<Zolva2ProtocolCompact::IF5ServiceCompact>* g_service = nullptr;

// The request's conversion run by a processor of its own, unguarded.
void runProcessor(const Json::Value& request)
{
    const std::string name = Utils::jsonPathString(request, ".Request.Name");
    const std::string operation = Utils::jsonPathString(request, ".Request.OperateType");
    const Json::Value& channel = Utils::jsonPath(request, ".Request.Channel");
    const int type = DVRIP::getConfigType(name.c_str());
    std::unique_ptr<DVRIP::CCfgValueBaseProcessor> processor(DVRIP::createCfgProcessor(type));
    if (!processor)
        return;
    const int index = Utils::jsonIsSignedInt32(channel) && channel.asInt() > 0 ? channel.asInt() - 1 : 0;
    Json::Value table = Utils::jsonMember(request, name);
    if (processor->CheckRequest(type, index, table) == 0)
        return;
    if (operation == "SetConfig")
        processor->CallBack(processor->Table2Cfg(table, index, type));
    else
        processor->Cfg2Table(table, index, type);
    Utils::jsonWriteCompact(table);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VlFuzz::startDeviceFolder(2, 0);
    new TFuzzFactory<Manager::IConfigManager, FuzzConfigManager>();
    new TFuzzFactory<Comm::IAlarm, FuzzAlarm>();
    new FuzzVideoDetectFactory();
    new TFuzzFactory<Media::IEncode, FuzzEncode>();
    new TFuzzFactory<Comm::IPtz, FuzzPtz, int>();
    new TFuzzFactory<Manager::ILocales, FuzzLocales>();
    new TFuzzFactory<DeviceManager::ILogicDeviceManager, FuzzLogicDevices>();
    new TFuzzFactory<Record::IRecordManager, FuzzRecorder>();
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
    runProcessor(request);
    return 0;
}
