#include "app/shell/SignalBridge.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Zolva {
namespace Service {

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    // A full pipe already holds a pending request; dropping this one is fine.
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void performFault()
{
    // The address is read at run time: a store the compiler can see goes
    // to null is one it may take for unreachable and drop with the call.
    int* volatile address = nullptr;
    *static_cast<volatile int*>(address) = 0;
}

} // namespace

bool CSignalBridge::faultTriggerEnabled()
{
    const char* value = std::getenv("VELLICOR_TEST_FAULT");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

CSignalBridge::CSignalBridge(std::function<void()> onQuit) : m_onQuit(std::move(onQuit))
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { onReadable(); });

    struct sigaction action = {};
    action.sa_handler = &onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    if (faultTriggerEnabled())
        ::sigaction(SIGUSR2, &action, nullptr);
}

CSignalBridge::~CSignalBridge()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    if (faultTriggerEnabled())
        ::signal(SIGUSR2, SIG_DFL);
    delete m_notifier;
}

void CSignalBridge::onReadable()
{
    char bytes[16];
    ssize_t n;
    bool quit = false;
    while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == SIGUSR2)
                performFault();
            else
                quit = true;
        }
    }
    if (quit && m_onQuit)
        m_onQuit();
}

} // namespace Service
} // namespace Zolva
