#include "rpcserver/storage/IFtpTest.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Storage {

using Local::notImplemented;

bool IFtpTest::checkAuthority(const char*, FtpAuthority&) { return notImplemented(); }
bool IFtpTest::getCaps(FtpTestCaps&) { return notImplemented(); }

} // namespace Storage
} // namespace Zolva
