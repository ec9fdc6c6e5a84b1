// The cipher rule of the TLS side when none is configured.
#pragma once

namespace Zolva {
namespace NetFramework {

// Cipher rule when none is configured: everything but export, low, null and
// the broken DES and RC4 suites.
extern const char kDefaultSslCipherList[];

}  // namespace NetFramework
}  // namespace Zolva
