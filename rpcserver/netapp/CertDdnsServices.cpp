#include "rpcserver/netapp/CertDdnsServices.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>

#include "infra/infra3/Time.h"

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {

using RPCServer::getParam;
using RPCServer::requiredString;
using RPCServer::requiredValue;
using RPCServer::Select;

namespace {

typedef CCertManagerService C;
typedef CDDNSClientService D;

constexpr char kStatus[] = "status";

const C::Row kCertMethods[] = {
    {"CertManager.importSvrCert", Select::own, &C::importSvrCert, true},
    {"CertManager.exportRootCert", Select::own, &C::exportRootCert},
    {"CertManager.listMethod", Select::none, &C::stdListMethod},
    {"CertManager.removeSvrCert", Select::own, &C::stdCall<&ICertManager::removeSvrCert>},
    {"CertManager.getSvrCertInfo", Select::own, &C::getSvrCertInfo},
};

const D::Row kDdnsMethods[] = {
    {"ddnsClient.factory.instance", Select::none, &D::stdFactoryInstance},
    {"ddnsClient.destroy", Select::own, &D::stdDestroy},
    {"ddnsClient.testHostName", Select::own, &D::testHostName},
    {"ddnsClient.listMethod", Select::none, &D::stdListMethod},
    {"ddnsClient.getStatus", Select::own, &D::stdFill<&IDDNSClient::getStatus, kStatus>},
    {"ddnsClient.getDomainNames", Select::own, &D::getDomainNames},
};

std::atomic<int> s_domainWaitMs{4000};

Json::Value nameBlock(const CertName& n)
{
    Json::Value v(Json::objectValue);
    v["Country"] = RPCServer::fieldText(n.Country);
    v["State"] = RPCServer::fieldText(n.State);
    v["Locality"] = RPCServer::fieldText(n.Locality);
    v["Organization"] = RPCServer::fieldText(n.Organization);
    v["OrganizationUnit"] = RPCServer::fieldText(n.OrganizationUnit);
    v["CommonName"] = RPCServer::fieldText(n.CommonName);
    v["Email"] = RPCServer::fieldText(n.Email);
    v["CompanyName"] = RPCServer::fieldText(n.CompanyName);
    return v;
}

std::string timeText(uint64_t seconds)
{
    return Infra::CTime(seconds).format("yyyy-MM-dd HH:mm:ss", Infra::CTime::fmtSeparator | Infra::CTime::fmtDateOrder
                                                                   | Infra::CTime::fmtHourMode);
}

// The procedure one domain-name query hands the client: it carries the
// query's number, so that a late answer cannot pass for a later query's.
// It lives in the gate's state (the client may answer after the service has
// gone, and then meets a closed gate) and serves another query once the
// client owes no answer through it.
class CDomainProc : public RPCServer::Detail::GateProcBase {
public:
    typedef IDDNSClient::DomainNamesProc Function;

    CDomainProc(RPCServer::Detail::CGateState* state, CDDNSClientService* service, uint64_t query)
        : GateProcBase(state), m_service(service), m_query(query)
    {
    }

    void call(bool ok, const Json::Value& answer)
    {
        const Call scope(this);
        if (scope.open())
            m_service->onDomainNames(m_query.load(), ok, answer);
    }

    Function function() { return Function(&CDomainProc::call, this); }
    void start(uint64_t query) { m_query = query; }

private:
    CDDNSClientService* m_service;
    std::atomic<uint64_t> m_query;
};

} // namespace

CCertManagerService::CCertManagerService() : TRpcService(kCertMethods) {}

// Runs on the deciphered request; neither its certificate nor its key is logged.
void CCertManagerService::importSvrCert(Call& c)
{
    std::string certificate;
    std::string key;
    if (requiredString(c.request, ".params.cert", certificate) && requiredString(c.request, ".params.key", key))
        c.result(c.object->importSvrCert(certificate.c_str(), key.c_str()));
}

void CCertManagerService::exportRootCert(Call& c)
{
    std::string certificate;
    if (c.object->exportRootCert(certificate)) {
        c.response["params"]["cert"] = certificate;
        c.result(true);
    }
}

void CCertManagerService::getSvrCertInfo(Call& c)
{
    std::array<uint64_t, kSvrCertInfoSize / sizeof(uint64_t)> buffer{};
    SvrCertInfo* info = reinterpret_cast<SvrCertInfo*>(buffer.data());
    if (!c.object->getSvrCertInfo(info))
        return;
    Json::Value& params = c.response["params"];
    params["issuer"] = nameBlock(info->issuer);
    params["subject"] = nameBlock(info->subject);
    params["usefulLife"]["Start"] = timeText(info->start);
    params["usefulLife"]["End"] = timeText(info->end);
    c.result(true);
}

CDDNSClientService::CDDNSClientService() : TRpcService(kDdnsMethods) {}

CDDNSClientService::~CDDNSClientService() { gate().close(); }

void CDDNSClientService::setDomainWaitMs(int ms) { s_domainWaitMs = ms; }

void CDDNSClientService::testHostName(Call& c)
{
    std::string protocol;
    std::string address;
    std::string hostName;
    if (!requiredString(c.request, ".params.Protocol", protocol) || !requiredString(c.request, ".params.Address", address)
        || !requiredString(c.request, ".params.HostName", hostName))
        return;
    if (getParam<unsigned int>(c.request, ".params.Port", 0xFFFFFFFFu) == 0xFFFFFFFFu) {
        RPCServer::invalidParam();
        return;
    }
    // An earlier test's text must not pass for this one's.
    {
        std::lock_guard<std::mutex> guard(m_testLock);
        m_testDetail.clear();
    }
    const Json::Value params = c.request["params"];
    const bool started = gated(&CDDNSClientService::onTestResult).lendForAnswer(
        [&](const IDDNSClient::HostNameProc& proc) { return c.object->testHostName(params, proc); });
    if (!started)
        return;
    std::lock_guard<std::mutex> guard(m_testLock);
    c.response["params"]["Detail"] = m_testDetail;
    c.result(true);
}

void CDDNSClientService::onTestResult(bool, std::string detail)
{
    std::lock_guard<std::mutex> guard(m_testLock);
    m_testDetail = std::move(detail);
}

void CDDNSClientService::getDomainNames(Call& c)
{
    Json::Value info;
    if (!requiredValue(c.request, ".params.ddnsInfo", info))
        return;
    if (!info.isObject()) {
        RPCServer::invalidParam();
        return;
    }
    std::lock_guard<std::mutex> query(m_queryLock);
    uint64_t number;
    {
        std::lock_guard<std::mutex> guard(m_answerLock);
        number = ++m_query;
        m_done = false;
        m_ok = false;
        m_answer = Json::Value();
    }
    // A procedure through which no answer is owed any more carries this
    // query's number from now on.
    const auto proc = gate().bindOwn<CDomainProc>(
        [number](CDomainProc& p) {
            if (p.awaitsAnswer())
                return false;
            p.start(number);
            return true;
        },
        this, number);
    const bool started = proc.lendForAnswer(
        [&](const IDDNSClient::DomainNamesProc& answer) { return c.object->getDomainNames(info, answer); });
    if (!started)
        return;
    std::unique_lock<std::mutex> guard(m_answerLock);
    const bool answered = m_answered.wait_for(guard, std::chrono::milliseconds(s_domainWaitMs.load()),
                                              [&] { return m_done; });
    if (answered) {
        c.response["result"] = m_ok;
        c.response["params"] = m_answer;
    }
}

void CDDNSClientService::onDomainNames(uint64_t query, bool ok, const Json::Value& answer)
{
    std::lock_guard<std::mutex> guard(m_answerLock);
    if (query != m_query || m_done)
        return;
    m_ok = ok;
    m_answer = answer;
    m_done = true;
    m_answered.notify_all();
}

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
