// CSignalBridge: brings process signals onto the GUI thread through a pipe.
// SIGTERM and SIGINT close the program the way its close button does (the
// servers stop and the exit status is 0). With VELLICOR_TEST_FAULT=1 in the
// environment, SIGUSR2 makes the GUI thread perform an invalid memory
// access, so that tests see the crash handling of a genuine fault; without
// it SIGUSR2 keeps its default action. One object per process, made and
// used on the GUI thread.
#pragma once

#include <functional>

class QSocketNotifier;

namespace Zolva {
namespace Service {

class CSignalBridge {
public:
    explicit CSignalBridge(std::function<void()> onQuit);
    ~CSignalBridge();

    // The environment switch of the fault trigger.
    static bool faultTriggerEnabled();

    CSignalBridge(const CSignalBridge&) = delete;
    CSignalBridge& operator=(const CSignalBridge&) = delete;

private:
    void onReadable();

    std::function<void()> m_onQuit;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace Service
} // namespace Zolva
