#include "netframework/SslHandshake.h"

namespace Zolva {
namespace NetFramework {

const char kDefaultSslCipherList[] = "ALL:!EXPORT:!LOW:!aNULL:!eNULL:!SSLv2:!DES:!RC4";

}  // namespace NetFramework
}  // namespace Zolva
