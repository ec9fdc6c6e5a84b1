// Vellicor: the network video device program.
#include "app/shell/Startup.h"
#include "platform/system/CrashReport.h"

namespace {

// A fault while the program's static objects are built is reported too.
struct CrashReportAtStart {
    CrashReportAtStart() { Zolva::Platform::installCrashReport(); }
    ~CrashReportAtStart() { Zolva::Platform::uninstallCrashReport(); }
} g_crashReportAtStart;

} // namespace

int main(int argc, char** argv)
{
    Zolva::Service::runVellicor(argc, argv);
}
