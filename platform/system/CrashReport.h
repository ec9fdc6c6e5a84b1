// The crash report: on a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// one plain-text report is appended to "<program path>.RPT" (an extension
// of three or more letters is replaced instead: "prog.exe" -> "prog.RPT"):
// signal and cause, fault and data address, the x86-64 registers, and the
// call stack with each address's module and its offset from the module's
// load address (what `addr2line -e <module>` takes).
//
// The handler uses only async-signal-safe calls: it formats into its own
// buffers, finds modules by reading /proc/self/maps, and the back trace
// is warmed up at installation so that the handler loads nothing.
//
// Two moments, as the program sets them: from installation on, the report
// is written and the fault goes on to the handling that was in place
// before; once setCrashExit(true) is called, the process ends right after
// the report with the status 128 + signal (never 0, so the launcher
// restarts the program). The handler runs on the faulting thread; the
// first fault of the process is reported, a fault racing with it waits
// for the end.
#pragma once

#include <signal.h>

#include <string>

namespace Zolva {
namespace Platform {

// Installs the handler for the five signals; `reportPath` overrides the
// path computed from /proc/self/exe (tests). A second call only changes
// the path. False when no path could be set up.
bool installCrashReport(const char* reportPath = nullptr);
// Puts back the handling the installation replaced.
void uninstallCrashReport();
// true: end with 128 + signal after the report; false: pass the fault on.
void setCrashExit(bool exitAfterReport);

// The path the report of a program goes to.
std::string crashReportPath(const std::string& programPath);
// "SIGSEGV" and the others; "SIG?" for a signal not in the table.
const char* crashSignalName(int signal);

// Writes one report for the signal to an open file; `context` is the
// handler's ucontext_t (null: no registers). For the handler and tests.
void writeCrashReport(int fd, int signal, const siginfo_t* info, const void* context);

} // namespace Platform
} // namespace Zolva
