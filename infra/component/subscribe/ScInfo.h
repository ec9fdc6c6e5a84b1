// The subscriber registry: which client callback is bound to which
// subscription id, turned into one notification target per callback when
// an event arrives.
//
// Owns its records; thread-safe (one re-entrant mutex per registry, held
// for each whole operation; nothing is called back while it is held). The
// destructor takes no lock: the owner ends the registry when nobody uses it.
#pragma once

#include <cstdint>
#include <list>

#include <json/value.h>

#include "infra/memory/SharedPtr.h"
#include "infra/component/subscribe/ScCount.h"

namespace Zolva {
namespace Subscribe {

namespace detail {
// Identity of one subscriber.
struct sc_info_node_t {
    int32_t sid;
    uint32_t proc;  // the client's callback number
    int32_t id;     // id of the client's subscribe request
    bool enabled;
};
}  // namespace detail

// One subscriber record; its use count counts the binds of its (sid, proc).
class sc_info_base : public sc_count_base {
public:
    sc_info_base(int32_t sid, uint32_t proc, int32_t id);

    int32_t sid() const;
    int64_t proc() const;  // -1 when the record has no node
    // Appends this record's target: {"params":{"SID":sid},"callback":proc,
    // "id":id}, members of value 0 left out.
    void appendTarget(Json::Value& targets) const;

private:
    Memory::TSharedPtr<detail::sc_info_node_t> m_node;
};

class sc_info_impl {
public:
    sc_info_impl();
    ~sc_info_impl();

    // Adds one use of (sid, proc); false only for sid 0. An existing record
    // keeps its request id.
    bool bind(int32_t sid, uint32_t proc, int32_t id);
    // Removes one use; false for sid 0 or when nothing matches.
    bool unbind(int32_t sid, uint32_t proc);
    // One target per record bound to sid (every record for sid -1), in
    // binding order. targets must be null or an array.
    void collect(int32_t sid, Json::Value& targets);

    sc_info_impl(const sc_info_impl&) = delete;
    sc_info_impl& operator=(const sc_info_impl&) = delete;

private:
    typedef std::list<Memory::TSharedPtr<sc_info_base>> Records;
    // 0 matches any sid or proc. The caller holds the mutex.
    Records::iterator find(int32_t sid, uint32_t proc);

    Records m_records;
    sc_mutex m_mutex;
};

}  // namespace Subscribe
}  // namespace Zolva
