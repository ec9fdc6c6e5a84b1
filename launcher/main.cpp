// VellicorGuard: keeps the Vellicor program of the current directory
// running. No command line is read.
#include "launcher/Launcher.h"

int main()
{
    return Zolva::Launcher::CLauncher().run();
}
