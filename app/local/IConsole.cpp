#include "app/local/IConsole.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

using Local::notImplemented;

bool IConsole::registerCommand(CommandProc, const char*, const char*) { return notImplemented(); }
bool IConsole::unregisterCommand(const char*) { return notImplemented(); }
bool IConsole::runCmd(const char*) { return notImplemented(); }
bool IConsole::attach(ResultProc) { return notImplemented(); }
bool IConsole::detach(ResultProc) { return notImplemented(); }

} // namespace Manager
} // namespace Zolva
