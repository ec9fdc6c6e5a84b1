// TGatedAttachments: the attachments of one gated procedure of a service
// (TRpcService::gated) to components, for the services that keep their
// subscribers in lists of their own (SIDs from the session, matching rules
// and records of their own); a subscription kept by the Subscribe library
// is a TGatedSubscribe (GatedSubscribe.h).
//
// One entry per key, counted by its uses. The first use lends the
// procedure to a component (TGatedProc::lend) and keeps that component and
// a SID with the entry; later uses of a key that is the same (Same) only
// count; the last use asks that component for the procedure back
// (takeBack), so it goes back to the component that holds it even once the
// service let the component go. A key for which Same never holds (a proc
// 0, say) makes an entry of its own each time. A component that refuses to
// give the procedure back is reported and keeps it; its later calls meet
// the gate, closed once the service has gone.
//
// Attach and detach run one at a time, component calls included: serial()
// is re-entrant, so an owner holds it around its own bookkeeping of the
// same step. The entries have a lock of their own, never held while a
// component is called; notifications hold it while they walk the
// entries. The owner closes its gate first; the destructor then gives back
// every procedure still lent, whatever its count.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <utility>

#include "infra/infra3/Mutex.h"
#include "rpcserver/helper/CallbackGate.h"

namespace Zolva {
namespace RPCServer {

// The record of an entry that carries nothing but its key and SID.
struct NoData {};

template <class Proc, class Ptr, class Key = int, class Data = NoData, class Same = std::equal_to<Key>>
class TGatedAttachments {
public:
    // The component's operation that gives the procedure back.
    typedef bool (*TakeOp)(const Ptr& object, const Key& key, const Proc& proc);
    // What a refused give-back leaves: the entry, so that a later detach
    // tries again, or nothing, when the owner's list has let the
    // subscriber go anyway.
    enum class Refused { keep, forget };

    struct Entry {
        Key key;
        Data data;
        uint32_t sid;
        int32_t uses;
        Ptr object;  // the component holding the procedure
    };

    TGatedAttachments(const TGatedProc<Proc>& proc, TakeOp take, const char* what)
        : m_proc(proc), m_take(take), m_what(what)
    {
    }
    ~TGatedAttachments() { detachAll(); }
    TGatedAttachments(const TGatedAttachments&) = delete;
    TGatedAttachments& operator=(const TGatedAttachments&) = delete;

    Infra::CMutex& serial() { return m_serial; }

    // One more use of `key`'s entry, or the procedure lent to `object`
    // through give(proc) and a new entry with `data` and the SID newSid()
    // makes once the component took it. The entry's SID; none when the
    // component refused, or newSid() made none (the procedure then goes
    // back at once).
    template <class Give, class NewSid>
    std::optional<uint32_t> attach(const Key& key, const Ptr& object, Give&& give, NewSid&& newSid,
                                   const Data& data = Data())
    {
        Infra::CGuard serial(m_serial);
        {
            Infra::CGuard guard(m_lock);
            const auto same = find(key);
            if (same != m_entries.end()) {
                ++same->uses;
                return same->sid;
            }
        }
        if (!object || !m_proc.lend([&](const Proc& proc) { return give(proc); }))
            return std::nullopt;
        const std::optional<uint32_t> sid = newSid();
        if (!sid) {
            giveBack(object, key);
            return std::nullopt;
        }
        Infra::CGuard guard(m_lock);
        m_entries.push_back(Entry{key, data, *sid, 1, object});
        return sid;
    }
    // The same, for entries without a SID (0).
    template <class Give>
    bool attach(const Key& key, const Ptr& object, Give&& give)
    {
        return attach(key, object, std::forward<Give>(give), [] { return std::optional<uint32_t>(0); }).has_value();
    }

    // One use less of `key`'s entry; the last gives the procedure back and
    // ends the entry. Its SID; none when no entry is the same, or when the
    // component refused and `refused` keeps the entry.
    std::optional<uint32_t> detach(const Key& key, Refused refused = Refused::keep)
    {
        Infra::CGuard serial(m_serial);
        typename std::list<Entry>::iterator last;
        {
            Infra::CGuard guard(m_lock);
            const auto same = find(key);
            if (same == m_entries.end())
                return std::nullopt;
            if (same->uses > 1) {
                --same->uses;
                return same->sid;
            }
            last = same;
        }
        // Only attach, detach and detachAll change the list, one at a time:
        // `last` stays while the component is asked.
        if (!giveBack(last->object, last->key) && refused == Refused::keep)
            return std::nullopt;
        Infra::CGuard guard(m_lock);
        const uint32_t sid = last->sid;
        m_entries.erase(last);
        return sid;
    }

    bool attached(const Key& key)
    {
        Infra::CGuard guard(m_lock);
        return find(key) != m_entries.end();
    }
    std::optional<uint32_t> sidOf(const Key& key)
    {
        Infra::CGuard guard(m_lock);
        const auto same = find(key);
        return same != m_entries.end() ? std::optional<uint32_t>(same->sid) : std::nullopt;
    }

    // fn(entry) for every entry in attach order, under the entries' lock.
    template <class Fn>
    void forEach(Fn&& fn)
    {
        Infra::CGuard guard(m_lock);
        for (const Entry& entry : m_entries)
            fn(entry);
    }

    // Gives every lent procedure back, whatever its count, and ends every
    // entry: those whose component refused as well.
    void detachAll()
    {
        Infra::CGuard serial(m_serial);
        std::list<Entry> ending;
        {
            Infra::CGuard guard(m_lock);
            ending.swap(m_entries);
        }
        for (const Entry& entry : ending)
            giveBack(entry.object, entry.key);
    }

private:
    // The first entry whose key is the same; under m_lock.
    typename std::list<Entry>::iterator find(const Key& key)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (Same()(key, it->key))
                return it;
        return m_entries.end();
    }

    bool giveBack(const Ptr& object, const Key& key)
    {
        return m_proc.takeBack([&](const Proc& proc) { return m_take(object, key, proc); }, m_what);
    }

    TGatedProc<Proc> m_proc;
    TakeOp m_take;
    const char* m_what;
    Infra::CMutex m_serial;  // one attach or detach at a time
    Infra::CMutex m_lock;    // m_entries
    std::list<Entry> m_entries;
};

} // namespace RPCServer
} // namespace Zolva
