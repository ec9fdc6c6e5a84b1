#include "dvrip/src/compact/LoginInfoCompact.h"

#include <cstring>

#include "app/local/IMagicBox.h"
#include "dvrip/src/compact/CompactFactory.h"
#include "infra/component/Component.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace DVRIP {

namespace {

struct DeviceTypeRow {
    const char* fragment;
    int32_t code;  // device type in bits 16..23, sub-type in bits 0..7
};

// Searched in order, the first fragment found in the device class wins, so
// a fragment that another one contains must come after it.
const DeviceTypeRow kDeviceTypes[] = {
    {"DVR", 0x000000},  {"NVR", 0x060000},  {"IPC", 0x050000},  {"HVR", 0x040000},  {"DVS", 0x070000},
    {"NVS", 0x0C0000},  {"SD", 0x0D0000},   {"ITC", 0x0E0000},  {"ITSE", 0x0F0000}, {"EVS", 0x100000},
    {"VTO", 0x110000},  {"VTH", 0x120000},  {"ARC", 0x130000},  {"PCIE", 0x140000}, {"MPT", 0x150000},
    {"IVS", 0x160000},  {"ASC", 0x170000},  {nullptr, 0},
};
static_assert(sizeof kDeviceTypes / sizeof kDeviceTypes[0] == 18, "17 rows and the end row");

}  // namespace

Infra::CVersion CLoginInfoCompact::getVersion()
{
    return Infra::CVersion("ILoginInfoCompact", 1, 0, 0, "$Rev: 23572 $", "Jul 19 2017");
}

bool CLoginInfoCompact::getLoginCode(uint8_t& code)
{
    code = 6;
    return true;
}

bool CLoginInfoCompact::checkLoginRestriction(uint8_t)
{
    return false;
}

bool CLoginInfoCompact::deviceTypeOfClass(const std::string& deviceClass, int32_t& code)
{
    code = 0;
    for (const DeviceTypeRow* row = kDeviceTypes; row->fragment != nullptr; ++row) {
        if (deviceClass.find(row->fragment) != std::string::npos) {
            code = row->code;
            return true;
        }
    }
    return false;
}

bool CLoginInfoCompact::getDeviceType(int32_t& code)
{
    code = 0;
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (!box)
        return false;
    std::string deviceClass;
    box->getDeviceClass(deviceClass);
    return deviceTypeOfClass(deviceClass, code);
}

void initLoginInfoCompactFactory()
{
    using namespace Zolva2ProtocolCompact;
    initCompactFactory<TStaticCompactFactory<ILoginInfoCompact, CLoginInfoCompact>>();
}

}  // namespace DVRIP
}  // namespace Zolva
