// What a peer sees in place of a non-empty password or key, in every
// protocol that hands configuration out: a value written back with this
// text keeps the stored secret.
#pragma once

#include <string>
#include <string_view>

namespace Zolva {
namespace Utils {

inline constexpr char kSecretMask[] = "******";

// What a peer is shown for a stored secret: the mask, or "" for an empty one.
inline std::string shownSecret(const std::string& secret)
{
    return secret.empty() ? secret : std::string(kSecretMask);
}

// Whether a received secret is the mask, which keeps the stored one.
inline bool isSecretMask(std::string_view received)
{
    return received == kSecretMask;
}

} // namespace Utils
} // namespace Zolva
