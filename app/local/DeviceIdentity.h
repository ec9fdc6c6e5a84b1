// The identity texts of the device: class, type and serial number.
//
// The serial number is also part of the login realm ("Login to <serial>"),
// so the product-definition box, the user manager and the local client must
// all use this one constant.
#pragma once

namespace Zolva {
namespace Manager {

inline constexpr const char kDeviceClass[] = "DVR";
inline constexpr const char kDeviceType[] = "DVR";
// 15 characters, digits and capital letters.
inline constexpr const char kDeviceSerialNo[] = "VLC7R24X0D5K1M9";

static_assert(sizeof(kDeviceSerialNo) == 16, "the serial number has 15 characters");

} // namespace Manager
} // namespace Zolva
