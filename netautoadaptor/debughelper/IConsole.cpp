#include "netautoadaptor/debughelper/IConsole.h"

#include "infra/infra3/Error.h"

namespace Zolva {
namespace Manager {

namespace {
bool notImplemented()
{
    Infra::setLastError(0x10030010);
    return false;
}
}  // namespace

bool IConsole::registerCommand(Proc, const char*, const char*) { return notImplemented(); }
bool IConsole::unregisterCommand(const char*) { return notImplemented(); }
bool IConsole::runCmd(const char*) { return notImplemented(); }
bool IConsole::attach(ResultProc) { return notImplemented(); }
bool IConsole::detach(ResultProc) { return notImplemented(); }

}  // namespace Manager
}  // namespace Zolva
