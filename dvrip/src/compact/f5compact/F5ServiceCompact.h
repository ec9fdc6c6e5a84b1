// CF5ServiceCompact: the 0xF5 configuration service. Reads and checks one
// request, picks the processor of its configuration type and lets it
// convert between the request's table and the stored configuration.
//
// One static object for the process (its destroy does nothing), made by
// the first lookup. It owns one processor per configuration type for its
// whole life. Runs on the DVRIP service thread; its mutex serialises
// requests, and the event processors' mutexes are taken inside it.
#pragma once

#include <map>
#include <memory>

#include "dvrip/src/compact/f5compact/IF5ServiceCompact.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {

class CCfgValueBaseProcessor;
struct ConfigRequest;

class CF5ServiceCompact : public Zolva2ProtocolCompact::IF5ServiceCompact {
public:
    CF5ServiceCompact();
    ~CF5ServiceCompact() override;

    void destroy() override {}
    Infra::CVersion getVersion() override;

    bool processRequest(const Json::Value& request, Json::Value& reply, int& result) override;

    // Runs the processor of the type: Cfg2Table for GetConfig, Table2Cfg
    // then CallBack for SetConfig. False when there is no processor, it
    // refuses the channel or the conversion fails.
    bool processConfig(const ConfigRequest& request, int type, Json::Value& table);

private:
    bool serve(const Json::Value& request, Json::Value& reply, int& result);

    Infra::CMutex m_mutex;
    std::map<int, std::unique_ptr<CCfgValueBaseProcessor>> m_processors;
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::F5ServiceCompact" for "Local").
void initF5ServiceFactory();

}  // namespace DVRIP
}  // namespace Zolva
