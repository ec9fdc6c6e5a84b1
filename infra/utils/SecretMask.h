// What a peer sees in place of a non-empty password or key, in every
// protocol that hands configuration out: a value written back with this
// text keeps the stored secret.
#pragma once

namespace Zolva {
namespace Utils {

inline constexpr char kSecretMask[] = "******";

} // namespace Utils
} // namespace Zolva
