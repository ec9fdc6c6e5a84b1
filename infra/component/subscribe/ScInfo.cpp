#include "infra/component/subscribe/ScInfo.h"

namespace Zolva {
namespace Subscribe {

sc_info_base::sc_info_base(int32_t sid, uint32_t proc, int32_t id)
    : m_node(new detail::sc_info_node_t{sid, proc, id, true})
{
}

int32_t sc_info_base::sid() const
{
    return m_node ? m_node->sid : -1;
}

int64_t sc_info_base::proc() const
{
    return m_node ? static_cast<int64_t>(m_node->proc) : -1;
}

void sc_info_base::appendTarget(Json::Value& targets) const
{
    if (!targets.isConvertibleTo(Json::arrayValue) || !m_node || !m_node->enabled)
        return;
    Json::Value target(Json::objectValue);
    if (m_node->sid != 0)
        target["params"]["SID"] = Json::UInt(static_cast<uint32_t>(m_node->sid));
    if (m_node->proc != 0)
        target["callback"] = Json::UInt(m_node->proc);
    if (m_node->id != 0)
        target["id"] = Json::Int(m_node->id);
    if (target.empty())
        return;
    targets.append(target);
}

sc_info_impl::sc_info_impl() {}

sc_info_impl::~sc_info_impl()
{
    m_records.clear();
}

sc_info_impl::Records::iterator sc_info_impl::find(int32_t sid, uint32_t proc)
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        const sc_info_base& r = **it;
        if ((sid == 0 || r.sid() == sid) && (proc == 0 || r.proc() == static_cast<int64_t>(proc)))
            return it;
    }
    return m_records.end();
}

bool sc_info_impl::bind(int32_t sid, uint32_t proc, int32_t id)
{
    if (sid == 0)
        return false;
    ScopedLock lock(this, &m_mutex);
    auto it = find(sid, proc);
    if (it != m_records.end())
        (*it)->addRef();
    else
        m_records.push_back(Memory::TSharedPtr<sc_info_base>(new sc_info_base(sid, proc, id)));
    return true;
}

bool sc_info_impl::unbind(int32_t sid, uint32_t proc)
{
    if (sid == 0)
        return false;
    ScopedLock lock(this, &m_mutex);
    auto it = find(sid, proc);
    if (it == m_records.end())
        return false;
    (*it)->release();
    if ((*it)->count() == 0)
        m_records.erase(it);
    return true;
}

void sc_info_impl::collect(int32_t sid, Json::Value& targets)
{
    ScopedLock lock(this, &m_mutex);
    for (const Memory::TSharedPtr<sc_info_base>& r : m_records) {
        if (sid != -1 && r->sid() != sid)
            continue;
        r->appendTarget(targets);
    }
}

}  // namespace Subscribe
}  // namespace Zolva
