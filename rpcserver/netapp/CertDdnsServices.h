// Two services of the group "netApp": "CertManager" (the device's server
// certificate: import through the secure call, export of the root
// certificate, its description and removal) and "ddnsClient" (DDNS host
// name tests, status and the domain names a DDNS server knows).
//
// Handlers run on the session's RPC worker threads; the DDNS client's
// answers come on its own thread, through the service's gate.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "app/local/INetApp.h"
#include "rpcserver/helper/RpcService.h"
#include "rpcserver/netapp/NetAppInterfaces.h"

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {

class CCertManagerService
    : public RPCServer::TRpcService<CCertManagerService, ICertManager, RPCServer::Binding::session> {
public:
    CCertManagerService();

    void importSvrCert(Call& c);
    void exportRootCert(Call& c);
    void getSvrCertInfo(Call& c);
};

class CDDNSClientService
    : public RPCServer::TRpcService<CDDNSClientService, IDDNSClient, RPCServer::Binding::target> {
public:
    CDDNSClientService();
    ~CDDNSClientService() override;

    void testHostName(Call& c);
    void getDomainNames(Call& c);

    void onTestResult(bool ok, std::string detail);
    // The answer to the domain-name query `query`; answers of earlier
    // queries are dropped.
    void onDomainNames(uint64_t query, bool ok, const Json::Value& answer);

    // How long a domain-name query waits for its answer (4000 ms); tests
    // shorten it.
    static void setDomainWaitMs(int ms);

private:
    std::mutex m_testLock;  // m_testDetail
    std::string m_testDetail;

    std::mutex m_queryLock;  // one domain-name query at a time
    std::mutex m_answerLock; // what follows
    std::condition_variable m_answered;
    uint64_t m_query = 0;    // the number of the query waiting, 0 for none
    bool m_done = false;
    bool m_ok = false;
    Json::Value m_answer;
};

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
