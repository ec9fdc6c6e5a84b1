// The seven services of the group "netApp" over the program's JSON-RPC
// server, judged by the Python client netapp_client.py; the components are
// the test's own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IDeviceDiscovery.h"
#include "app/local/INetApp.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/PrintLog.h"
#include "infra/memory/Packet.h"
#include "rpcserver/helper/ServiceRegistry.h"
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/netapp/CertDdnsServices.h"
#include "rpcserver/netapp/DevDiscoveryService.h"
#include "rpcserver/netapp/NetAppInterfaces.h"

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {
namespace vl_test_NetAppServicesTest {

const char* const kClient = "rpcserver/netapp/tests/netapp_client.py";

using DVRIPTest::TFake;
using DVRIPTest::TFakeArgsFactory;
using DVRIPTest::TFakeFactory;

// Notes the calls that reach it, one text each.
class CCalls {
public:
    void note(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_calls.push_back(text);
    }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_calls;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

class CFakeNetApp : public TFake<INetApp>, public CCalls {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    int scanWLanDevices(const char* name, Json::Value& devices) override
    {
        note(std::string("scan|") + name);
        devices.append("all");
        return 0;
    }
    bool scanWLanDevicesBySSID(const char* name, const char* ssid, Json::Value& devices) override
    {
        note(std::string("ssid|") + name + "|" + ssid);
        devices.append(ssid);
        return true;
    }
    int getNetInterfaces(Json::Value&) override { return 0; }
    int getMobileInterfaces(Json::Value&) override { return 0; }
    bool getMobileRSSI(const char* name, Json::Value& info) override
    {
        info["name"] = name;
        return true;
    }
    bool getiSCSITargets(const Json::Value& params, Json::Value& targets) override
    {
        note("iscsi|" + params["Address"].asString() + "|" + std::to_string(params.get("Port", 0).asInt()) + "|" +
             params["Password"].asString());
        targets["Targets"] = Json::Value(Json::arrayValue);
        return true;
    }
    bool getPingStatus(const Json::Value& info, Json::Value& status) override
    {
        status["Address"] = info["Address"];
        return true;
    }
    bool getPppoeIp(std::string& address) override
    {
        address = "10.0.0.2";
        return true;
    }
    bool getPppoeState(int& state) override
    {
        state = -3;
        return true;
    }
};

// Delivers a batch of devices to every procedure it holds on start:
// the batch is chosen by the timeout (see netapp_client.py).
class CFakeDiscovery : public TFake<IDeviceDiscovery>, public CCalls {
public:
    bool attach(const Proc& proc) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        ++attaches;
        m_procs.push_back(proc);
        return true;
    }
    bool detach(const Proc& proc) override
    {
        ++detaches;
        if (duringDetach)
            duringDetach();
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        if (refuseDetach)
            return false;
        for (auto it = m_procs.begin(); it != m_procs.end(); ++it) {
            if (*it == proc) {
                m_procs.erase(it);
                return true;
            }
        }
        return false;
    }
    bool start(int timeout) override
    {
        const Json::Value batch = batches[std::to_string(timeout)];
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        std::list<Proc> distinct;
        for (const Proc& p : m_procs)
            if (std::find(distinct.begin(), distinct.end(), p) == distinct.end())
                distinct.push_back(p);
        for (const Proc& p : distinct)
            p(batch);
        return true;
    }
    bool refresh(const Json::Value& devices, int timeout) override
    {
        note("refresh|" + std::to_string(devices.type()) + "|" + std::to_string(timeout));
        return true;
    }
    bool ipScan(const char* begin, const char* end, int timeout) override
    {
        note(std::string("scan|") + begin + "|" + end + "|" + std::to_string(timeout));
        return true;
    }
    bool setConfig(const char* mac, const char* user, const char* password, const Json::Value& config) override
    {
        note(std::string("config|") + mac + "|" + user + "|" + (password != nullptr ? password : "<null>") + "|" +
             config["Port"].asString());
        return true;
    }

    Json::Value batches;
    std::atomic<int> attaches{0};
    std::atomic<int> detaches{0};
    // A component that keeps the procedures it is asked to give back.
    std::atomic<bool> refuseDetach{false};
    // Runs inside detach, before the procedure is looked for.
    std::function<void()> duringDetach;
    size_t held()
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        return m_procs.size();
    }

private:
    std::recursive_mutex m_mutex;
    std::list<Proc> m_procs;
};

// The factory of one class of devices: "Local.<name>" for a sub-class; ""
// is the class of a service without a session.
class CSubClassFactory : public IDeviceDiscovery::IFactory {
public:
    CSubClassFactory(IDeviceDiscovery* object, const char* name)
        : m_object(object), m_clsid(*name != '\0' ? std::string("Local.") + name : std::string())
    {
        registerFactory(IDeviceDiscovery::iid());
    }
    ~CSubClassFactory() override { unregisterFactory(IDeviceDiscovery::iid()); }
    const char* clsid() override { return m_clsid.c_str(); }
    Component::IUnknown* create() override { return m_object; }

private:
    IDeviceDiscovery* m_object;
    std::string m_clsid;
};

// getSvrCertInfo fills every field to its width, then nothing, then the
// names and times of the client's test certificate.
class CFakeCertManager : public TFake<ICertManager>, public CCalls {
public:
    bool importSvrCert(const char* certificate, const char* key) override
    {
        note(std::string("import|") + certificate + "|" + key);
        return true;
    }
    bool getSvrCertInfo(SvrCertInfo* info) override
    {
        const int call = m_infoCalls++;
        if (call == 0) {
            fillWide(info->subject, 'a');
            fillWide(info->issuer, 'A');
            info->start = 0;
            info->end = 2000000000;
        } else if (call == 2) {
            fillNames(info->subject, "Subject CN");
            fillNames(info->issuer, "Issuer CN");
            info->start = 1700000000;
            info->end = 1800000000;
        }
        return true;
    }

private:
    static void fillWide(CertName& n, char first)
    {
        char* fields[] = {n.Country, n.State, n.Locality, n.Organization, n.OrganizationUnit, n.CommonName, n.Email,
                          n.CompanyName};
        const size_t widths[] = {4, 64, 64, 64, 64, 128, 64, 380};
        for (int i = 0; i < 8; ++i)
            std::memset(fields[i], first + i, widths[i]);
    }
    static void fillNames(CertName& n, const char* commonName)
    {
        std::strcpy(n.Country, "DE");
        std::strcpy(n.State, "Bavaria");
        std::strcpy(n.Locality, "Munich");
        std::strcpy(n.Organization, "Vellicor Test");
        std::strcpy(n.OrganizationUnit, "Cameras");
        std::strcpy(n.CommonName, commonName);
    }
    std::atomic<int> m_infoCalls{0};
};

// testHostName answers at once for the host "now", keeps the procedure of
// the host "later" and never answers others; getDomainNames answers by
// ".mode" of the query (see the client). answerOwed() gives the answers
// still owed.
class CFakeDdns : public TFake<IDDNSClient> {
public:
    bool test(const Json::Value&, const TestProc&) override { return false; }
    bool testHostName(const Json::Value& params, const HostNameProc& proc) override
    {
        const std::string host = params["HostName"].asString();
        if (host == "now")
            proc(true, "reached " + params["Address"].asString());
        if (host == "later") {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_tests.push_back(proc);
        }
        return true;
    }
    // The answers still owed, each given once; how many there were.
    size_t answerOwed()
    {
        std::vector<HostNameProc> tests;
        DomainNamesProc late;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            tests.swap(m_tests);
            std::swap(late, m_late);
        }
        for (const HostNameProc& proc : tests)
            proc(true, "too late");
        Json::Value answer;
        answer["names"].append("too late");
        if (!late.empty())
            late(true, answer);
        return tests.size() + (late.empty() ? 0 : 1);
    }
    bool getStatus(Json::Value& status) override
    {
        status = "Working";
        return true;
    }
    bool getDomainNames(const Json::Value& info, const DomainNamesProc& proc) override
    {
        const std::string mode = info["mode"].asString();
        if (mode == "refuse")
            return false;
        if (mode == "never") {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_late = proc;
            return true;
        }
        Json::Value answer;
        answer["names"].append(mode);
        if (mode == "late") {
            // The answer to the query before, then this query's own from
            // another thread.
            DomainNamesProc late;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                std::swap(late, m_late);
            }
            Json::Value stale;
            stale["names"].append("stale");
            late(true, stale);
            m_answerer = std::thread([proc, answer] { proc(true, answer); });
            return true;
        }
        proc(mode == "now", answer);
        return true;
    }
    ~CFakeDdns() override
    {
        if (m_answerer.joinable())
            m_answerer.join();
    }

private:
    std::mutex m_mutex;
    std::vector<HostNameProc> m_tests;
    DomainNamesProc m_late;
    std::thread m_answerer;
};

class CFakeWireless : public TFake<IWireless> {
public:
    bool getSIMState(const char* name, Json::Value& params) override
    {
        params["State"] = std::string("ready ") + name;
        return true;
    }
};

// Two modules: the first with "Index" 4, the second without.
class CFakeModules : public TFake<Vehicle::IMobileDeviceManager> {
public:
    bool getModuleList(Json::Value& list) override
    {
        Json::Value first;
        first["Index"] = 4;
        list.append(first);
        list.append(Json::Value(Json::objectValue));
        return true;
    }
};

class CFakeModule : public TFake<Vehicle::IMobileDevice> {
public:
    bool getModuleState(int& state) override
    {
        state = 2;
        return true;
    }
};

class CFakeP2P : public TFake<IP2P> {
public:
    bool start() override { return true; }
    bool getTurnStatus(Json::Value& status) override
    {
        status["Relay"] = true;
        return true;
    }
};

class CFakeUpnp : public TFake<IUPnPPortmap> {
public:
    bool getUPnPStatus(Json::Value& status) override
    {
        status["Working"] = true;
        return true;
    }
};

// Every text the program prints.
class CPrinted {
public:
    CPrinted()
    {
        Infra::setPrintLevel(6);
        Infra::attachPrint(listener());
    }
    ~CPrinted()
    {
        Infra::detachPrint(listener());
        Infra::setPrintLevel(3);
    }
    bool contains(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_text.find(text) != std::string::npos;
    }

private:
    Infra::PrintListener listener() { return Infra::PrintListener(&CPrinted::onText, this); }
    bool onText(const char* text)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_text += text;
        return true;
    }
    std::mutex m_mutex;
    std::string m_text;
};

class NetAppServicesTest : public RPCServer::RpcHostFixture {
protected:
    int run(const char* name, const std::string& extra = std::string()) { return runClient(kClient, name, extra); }
};

TEST_F(NetAppServicesTest, WithoutComponentsEachServiceAnswersItsErrors)
{
    startHost();
    EXPECT_EQ(run("absent"), 0);
}

TEST_F(NetAppServicesTest, NetworkApplicationCallsAndChecks)
{
    CFakeNetApp app;
    TFakeFactory<INetApp> factory(&app);
    CPrinted printed;
    startHost();
    EXPECT_EQ(run("netapp", "--secret iscsi-pass"), 0);
    EXPECT_EQ(app.calls(), (std::vector<std::string>{"scan|wlan0", "scan|wlan0", "ssid|wlan0|Home",
                                                     "iscsi|10.0.0.9|0|iscsi-pass", "iscsi|10.0.0.9|3260|iscsi-pass"}));
    EXPECT_FALSE(printed.contains("iscsi-pass"));
}

TEST_F(NetAppServicesTest, DiscoveredDevicesReachTheSubscriptionsOfTheirClass)
{
    CFakeDiscovery local;
    CFakeDiscovery onvif;
    Json::Value device;
    device["Name"] = "a&b \"c\" 'd' <e> &amp;";
    device["Protocol"] = "Zolva";
    device["<Key>"]["Inner"].append("x<y");
    device["Port"] = 37777;
    device["Valid"] = true;
    const char* protocols[] = {"Zolva", "Onvif", "Private", "", "Other"};
    for (int i = 0; i < 5; ++i) {
        device["Protocol"] = protocols[i];
        local.batches[std::to_string(i + 1)].append(device);
    }
    local.batches["4"][0u].removeMember("Protocol");
    local.batches["6"] = Json::Value(Json::arrayValue);
    local.batches["7"] = "not an array";
    TFakeFactory<IDeviceDiscovery> localFactory(&local);
    CSubClassFactory onvifFactory(&onvif, "Onvif");
    CPrinted printed;
    startHost();
    EXPECT_EQ(run("discovery"), 0);
    // The session's end gives back the attachment of `local`, whose object
    // was destroyed before, and nothing else.
    EXPECT_TRUE(waitFor([&] { return local.detaches == 1; }));
    EXPECT_EQ(local.attaches, 1);
    EXPECT_EQ(onvif.attaches, 1);
    EXPECT_EQ(onvif.detaches, 1);
    EXPECT_EQ(local.calls(), (std::vector<std::string>{"refresh|7|1", "refresh|0|5", "refresh|6|1",
                                                       "scan|10.0.0.1|10.0.0.9|3", "config|00:11|admin|<null>|81",
                                                       "config|00:11|admin|dev-pass|81"}));
    EXPECT_FALSE(printed.contains("dev-pass"));
    // No procedure of the ended service is left to call.
    EXPECT_EQ(local.held(), 0u);
    EXPECT_EQ(onvif.held(), 0u);
}

TEST_F(NetAppServicesTest, CertificatesAndTheirRecord)
{
    CFakeCertManager certs;
    TFakeFactory<ICertManager> factory(&certs);
    CPrinted printed;
    startHost();
    EXPECT_EQ(run("cert", "--secret key-secret"), 0);
    EXPECT_EQ(certs.calls(), (std::vector<std::string>{"import|CERT|key-secret"}));
    EXPECT_FALSE(printed.contains("key-secret"));
}

// The session ends owing a host-name test's answer and a domain-name
// query's; the client answers both after the service has gone.
TEST_F(NetAppServicesTest, DdnsTestsAndDomainNameQueries)
{
    CFakeDdns ddns;
    TFakeFactory<IDDNSClient> factory(&ddns);
    CDDNSClientService::setDomainWaitMs(300);
    startHost();
    EXPECT_EQ(run("ddns"), 0);
    CDDNSClientService::setDomainWaitMs(4000);
    EXPECT_TRUE(waitFor([] { return RPCServer::CServiceRegistry::instance()->liveGroupCount("netApp") == 0; }));
    EXPECT_EQ(ddns.answerOwed(), 2u);
}

// A component that keeps the procedure it was asked for: the detach answers
// false (and is reported), the subscription stays, and the batch it sends
// after the session's end finds the service's gate closed.
TEST_F(NetAppServicesTest, DiscoveryThatKeepsItsProcedure)
{
    CFakeDiscovery local;
    local.refuseDetach = true;
    local.batches["1"].append(Json::Value(Json::objectValue));
    TFakeFactory<IDeviceDiscovery> factory(&local);
    CPrinted printed;
    startHost();
    EXPECT_EQ(run("discovery_kept"), 0);
    EXPECT_TRUE(waitFor([] { return RPCServer::CServiceRegistry::instance()->liveGroupCount("netApp") == 0; }));
    EXPECT_EQ(local.attaches, 1);
    EXPECT_EQ(local.detaches, 2);  // the client's, the session end's
    EXPECT_EQ(local.held(), 1u);
    EXPECT_TRUE(printed.contains("deviceDiscovery: the component refused to give its procedure back"));
    EXPECT_TRUE(local.start(1));
}

// Run without a session: the class of the service's objects is "".
Json::Value callDiscovery(CDevDiscoveryService& service, const char* method, unsigned proc, uint32_t object)
{
    Json::Value request;
    request["method"] = method;
    request["object"] = object;
    if (proc != 0)
        request["params"]["proc"] = proc;
    Json::Value response;
    Memory::CPacket in;
    Memory::CPacket out;
    service._Method_Call(request, in, response, out);
    return response;
}

// A subscriber that comes while the last one leaves: it waits for the
// component's detach and then attaches anew, so that it gets devices and
// can leave in turn.
TEST_F(NetAppServicesTest, DiscoverySubscriberArrivingWhileTheLastLeaves)
{
    CFakeDiscovery local;
    CSubClassFactory factory(&local, "");
    auto* service = new CDevDiscoveryService;
    service->Init(Json::Value());
    Json::Value request;
    request["method"] = "deviceDiscovery.factory.instance";
    Json::Value response;
    Memory::CPacket in;
    Memory::CPacket out;
    service->_Method_Call(request, in, response, out);
    const uint32_t object = response["result"].asUInt();
    ASSERT_NE(object, 0u);
    ASSERT_EQ(callDiscovery(*service, "deviceDiscovery.attach", 5, object)["result"], true);

    std::atomic<bool> attaching{false};
    std::atomic<bool> attached{false};
    local.duringDetach = [&] {
        attaching = true;
        // Gives the newcomer the time to join, when nothing holds it back.
        for (int i = 0; i < 200 && !attached; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::thread leaving([&] {
        EXPECT_EQ(callDiscovery(*service, "deviceDiscovery.detach", 5, object)["result"], true);
    });
    while (!attaching) {
    }
    EXPECT_EQ(callDiscovery(*service, "deviceDiscovery.attach", 6, object)["result"], true);
    attached = true;
    leaving.join();
    local.duringDetach = nullptr;

    EXPECT_EQ(local.attaches, 2);
    EXPECT_EQ(local.held(), 1u);  // the newcomer's
    EXPECT_EQ(callDiscovery(*service, "deviceDiscovery.detach", 6, object)["result"], true);
    EXPECT_EQ(local.held(), 0u);
    service->Close();
}

TEST_F(NetAppServicesTest, MobileNatAndPortMapping)
{
    CFakeWireless wireless;
    CFakeModules modules;
    CFakeModule module;
    CFakeP2P p2p;
    CFakeUpnp upnp;
    TFakeFactory<IWireless> wirelessFactory(&wireless);
    TFakeFactory<Vehicle::IMobileDeviceManager> modulesFactory(&modules);
    TFakeArgsFactory<Vehicle::IMobileDevice, int> moduleFactory(&module);
    TFakeFactory<IP2P> p2pFactory(&p2p);
    TFakeFactory<IUPnPPortmap> upnpFactory(&upnp);
    startHost();
    EXPECT_EQ(run("mobile"), 0);
    const auto made = moduleFactory.calls();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(std::get<0>(made[0]), 4);
    EXPECT_EQ(std::get<0>(made[1]), -1);
}

} // namespace
} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
