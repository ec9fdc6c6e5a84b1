#include "dvrip/src/compact/ILoginInfoCompact.h"

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

bool ILoginInfoCompact::getLoginCode(uint8_t&) { return compactNotImplemented(); }
bool ILoginInfoCompact::checkLoginRestriction(uint8_t) { return compactNotImplemented(); }
bool ILoginInfoCompact::getDeviceType(int32_t&) { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved4() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved5() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved6() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved7() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved8() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved9() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved10() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved11() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved12() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved13() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved14() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved15() { return compactNotImplemented(); }
bool ILoginInfoCompact::reserved16() { return compactNotImplemented(); }

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
