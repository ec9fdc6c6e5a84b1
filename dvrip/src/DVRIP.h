// CDVRIP, the one implementation of IDVRIP (a process-wide object that
// forwards to the network service), its factory, and the module
// initialisers that register the DVRIP factories.
#pragma once

#include "dvrip/src/IDVRIP.h"

namespace Zolva {
namespace DVRIP {

class CDVRIP : public IDVRIP {
public:
    static CDVRIP* instance();

    void destroy() override;
    Infra::CVersion getVersion() override;
    bool initNetTran(const NetTranConfig& config) override;
    bool setNetConfig(const NetConfig& config) override;
    bool start() override;
    bool stop() override;

private:
    CDVRIP() = default;
};

class CDVRIPFactory : public IDVRIP::IFactory {
public:
    CDVRIPFactory();
    ~CDVRIPFactory() override;
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override;
};

// Constructs the DVRIP server's factory once (later calls do nothing).
void initDVRIPFactory();
// Constructs the factories of the compact command families
// (compact/CompactFactories.cpp).
void initCompactFactories();

}  // namespace DVRIP
}  // namespace Zolva
