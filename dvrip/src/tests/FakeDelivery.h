// The delivering side of a fake device component: one attached proc that
// the test (or a thread of the fake's own, one call a millisecond) calls as
// the device's thread would. Like the real components, a detach returns
// only after a delivery in progress has left the proc; a fake that is to
// fail its detach simply does not call detach.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Zolva {
namespace DVRIPTest {

template <class Proc>
class TFakeDelivery {
public:
    ~TFakeDelivery() { stopStreaming(); }

    void attach(const Proc& proc)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_proc = proc;
        m_attached = true;
    }
    void detach()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_attached = false;
        m_idle.wait(guard, [&] { return !m_delivering; });
    }
    // A proc is attached, or a delivery is still in the one detached.
    bool attached()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_attached || m_delivering;
    }

    // Calls the proc; false when none is attached.
    template <class... Args>
    bool deliver(Args&&... args)
    {
        Proc proc;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_attached)
                return false;
            proc = m_proc;
            m_delivering = true;
        }
        proc(args...);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ++delivered;
            m_delivering = false;
        }
        m_idle.notify_all();
        return true;
    }

    // Runs `once` every millisecond on a thread of its own, counting the
    // runs that delivered.
    void startStreaming(std::function<bool()> once)
    {
        m_streaming = true;
        m_thread = std::thread([this, once] {
            while (m_streaming) {
                if (once())
                    ++streamed;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void stopStreaming()
    {
        m_streaming = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<int> streamed{0};
    // Deliveries that reached a proc, counted before they leave it.
    std::atomic<int> delivered{0};

private:
    std::mutex m_lock;
    std::condition_variable m_idle;
    Proc m_proc;
    bool m_attached = false;
    bool m_delivering = false;
    std::atomic<bool> m_streaming{false};
    std::thread m_thread;
};

}  // namespace DVRIPTest
}  // namespace Zolva
