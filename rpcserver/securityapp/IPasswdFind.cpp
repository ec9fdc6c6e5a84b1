#include "rpcserver/securityapp/IPasswdFind.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace SecurityApp {

bool IPasswdFind::setContact(const char*, int) { return Local::notImplemented(); }
bool IPasswdFind::getContact(std::string&, int&) { return Local::notImplemented(); }

} // namespace SecurityApp
} // namespace Zolva
