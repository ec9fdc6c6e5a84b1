#include "rpcserver/helper/CallbackGate.h"

#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace RPCServer {

namespace Detail {

GateProcBase::Call::Call(GateProcBase* proc) : m_proc(proc), m_open(proc->m_state->enter()) {}

GateProcBase::Call::~Call()
{
    if (m_open)
        m_proc->m_state->leave(m_proc);
    else
        m_proc->m_state->dropped(m_proc);
}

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

void CGateState::leave(GateProcBase* proc)
{
    const std::thread::id self = std::this_thread::get_id();
    bool last = false;
    {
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
        last = settleAnswer(proc);
    }
    if (last)
        delete this;
}

void CGateState::dropped(GateProcBase* proc)
{
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        last = settleAnswer(proc);
    }
    if (last)
        delete this;
}

bool CGateState::settleAnswer(GateProcBase* proc)
{
    if (proc->m_answers == 0)
        return false;
    --proc->m_answers;
    return dropShare();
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
        last = dropShare();
    }
    if (last)
        delete this;
}

void CGateState::lend(GateProcBase* proc)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    ++proc->m_lent;
    ++m_refs;
}

bool CGateState::giveBack(GateProcBase* proc)
{
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (proc->m_lent == 0)
            return false;
        --proc->m_lent;
        last = dropShare();
    }
    if (last)
        delete this;
    return true;
}

void CGateState::await(GateProcBase* proc)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    ++proc->m_answers;
    ++m_refs;
}

void CGateState::unawait(GateProcBase* proc)
{
    dropped(proc);
}

void reportKeptProcedure(const char* what)
{
    Infra::printWarn("%s: the component refused to give its procedure back; its calls are dropped at the "
                     "service's gate.\n",
                     what != nullptr ? what : "(service)");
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
