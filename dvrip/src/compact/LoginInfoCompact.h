// CLoginInfoCompact: the login information compact of this device. It
// refuses no login type and derives the device-type code from the device
// class of the product-information box (Manager::IMagicBox).
//
// One static object for the process (its destroy does nothing); no state.
#pragma once

#include <string>

#include "dvrip/src/compact/ILoginInfoCompact.h"

namespace Zolva {
namespace DVRIP {

class CLoginInfoCompact : public Zolva2ProtocolCompact::ILoginInfoCompact {
public:
    CLoginInfoCompact() = default;
    ~CLoginInfoCompact() override = default;

    void destroy() override {}
    Infra::CVersion getVersion() override;

    // Always 6.
    bool getLoginCode(uint8_t& code) override;
    // Always false: no login type is refused here.
    bool checkLoginRestriction(uint8_t loginType) override;
    // Code 0 first; the code of the first table row whose fragment occurs
    // in the device class, true then; false when none does.
    bool getDeviceType(int32_t& code) override;

    // The table lookup alone.
    static bool deviceTypeOfClass(const std::string& deviceClass, int32_t& code);
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::ILoginInfoCompact" for "Local").
void initLoginInfoCompactFactory();

}  // namespace DVRIP
}  // namespace Zolva
