#include "rpcserver/helper/CallbackGate.h"

namespace Zolva {
namespace RPCServer {

namespace Detail {

CGateState::CGateState() = default;

CGateState::~CGateState() = default;

bool CGateState::enter()
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_open)
        return false;
    ++m_inFlight;
    for (std::pair<std::thread::id, int>& entry : m_calls) {
        if (entry.first == self) {
            ++entry.second;
            return true;
        }
    }
    m_calls.emplace_back(self, 1);
    return true;
}

void CGateState::leave()
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(m_mutex);
    --m_inFlight;
    for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
        if (it->first == self) {
            if (--it->second == 0)
                m_calls.erase(it);
            break;
        }
    }
    m_idle.notify_all();
}

void CGateState::close()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_open = false;
    m_idle.wait(lock, [&] {
        int mine = 0;
        for (const std::pair<std::thread::id, int>& entry : m_calls)
            if (entry.first == self)
                mine = entry.second;
        return m_inFlight == mine;
    });
}

bool CGateState::isOpen()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open;
}

void CGateState::retain()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_refs;
}

void CGateState::release()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        last = --m_refs == 0;
    }
    if (last)
        delete this;
}

} // namespace Detail

CallbackGate::CallbackGate() : m_state(new Detail::CGateState) {}

CallbackGate::~CallbackGate()
{
    m_state->close();
    m_state->release();
}

void CallbackGate::close()
{
    m_state->close();
}

bool CallbackGate::isOpen()
{
    return m_state->isOpen();
}

} // namespace RPCServer
} // namespace Zolva
