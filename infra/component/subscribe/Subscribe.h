// TSubscribe: event subscriptions of clients on component objects.
//
// The first subscription for an object (and key) attaches the service's
// notification procedure to the component through the attach function and
// gets a process-wide attachment id; further subscriptions share it and
// only count. The last unsubscription detaches. Subscribers are recorded
// per attachment id in the subscriber registry (ScInfo.h); getTargets turns
// them into notification targets.
//
// The component is reached only through the function objects the service
// supplies, and its attach and detach run without the attachment list's
// lock, so a component may raise events from inside them; they run one at
// a time per subscription. Thread-safe: the first-use creation of the parts
// is guarded, each part has its own mutex.
//
// Key is default_key (every attachment matches every event), int or
// Json::Value. Proc, AttachFn and the invoker are callables with empty()
// and operator==. The invoker calls an attach or detach function with the
// notification procedure: (fn, proc) for default_key, (fn, key, proc)
// otherwise.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <type_traits>
#include <vector>

#include <json/value.h>

#include "infra/infra3/Function.h"
#include "infra/memory/SharedPtr.h"
#include "infra/component/subscribe/ScCount.h"
#include "infra/component/subscribe/ScInfo.h"

namespace Zolva {
namespace Subscribe {

struct default_key {};
inline bool operator==(const default_key&, const default_key&)
{
    return true;
}

// Next attachment id, process-wide and increasing; the first is 0x40001.
int32_t allocProcId();

template <class Key, class Proc, class AttachFn>
struct sc_types {
    typedef Infra::TFunction2<bool, const Key&, const Key&> KeyPredicate;
    typedef std::conditional_t<std::is_same_v<Key, default_key>,
                               Infra::TFunction2<bool, const AttachFn&, const Proc&>,
                               Infra::TFunction3<bool, const AttachFn&, const Key&, const Proc&>>
        Invoker;
};

// One attachment of the notification procedure to one component object.
template <class Key, class AttachFn, class DetachFn, class ComPtr>
class sc_proc_base : public sc_count_base {
public:
    typedef typename sc_types<Key, int, AttachFn>::KeyPredicate KeyPredicate;

    sc_proc_base(const Key& key, const AttachFn& attachFn, const DetachFn& detachFn, const ComPtr& object)
        : m_id(allocProcId()), m_key(key), m_attachFn(attachFn), m_detachFn(detachFn), m_object(object)
    {
    }

    int32_t id() const { return m_id; }
    const Key& key() const { return m_key; }
    const AttachFn& attachFn() const { return m_attachFn; }
    const DetachFn& detachFn() const { return m_detachFn; }
    const ComPtr& object() const { return m_object; }

    // An empty predicate means plain key equality.
    bool keyMatches(const Key& key, const KeyPredicate& predicate) const
    {
        if (predicate.empty())
            return key == m_key;
        return predicate(key, m_key);
    }

    bool equals(const sc_proc_base& other, const KeyPredicate& predicate) const
    {
        return sameAs(other.m_key, other.m_attachFn, other.m_detachFn, other.m_object, predicate);
    }

    bool sameAs(const Key& key, const AttachFn& attachFn, const DetachFn& detachFn, const ComPtr& object,
                const KeyPredicate& predicate) const
    {
        return keyMatches(key, predicate) && m_attachFn == attachFn && m_detachFn == detachFn &&
               m_object.get() == object.get();
    }

private:
    int32_t m_id;
    Key m_key;
    AttachFn m_attachFn;
    DetachFn m_detachFn;
    ComPtr m_object;  // keeps the component alive while attached
};

// The attachment list of one subscription.
template <class Key, class Proc, class AttachFn, class ComPtr, class Invoker>
class sc_proc_impl {
public:
    typedef sc_proc_base<Key, AttachFn, AttachFn, ComPtr> Attachment;
    typedef typename Attachment::KeyPredicate KeyPredicate;

    sc_proc_impl() {}

    // Detaches every attachment from its component, whatever its count.
    ~sc_proc_impl()
    {
        for (const Memory::TSharedPtr<Attachment>& a : m_attachments)
            callAttachFn(a->detachFn(), a->key());
        m_attachments.clear();
    }

    void setNotifyProcs(const Proc& proc, const Invoker& invoker)
    {
        ScopedLock lock(this, &m_mutex);
        m_notifyProc = proc;
        m_invoker = invoker;
    }

    int32_t attach(const Key& key, const AttachFn& attachFn, const AttachFn& detachFn, const ComPtr& object)
    {
        if (!ready() || attachFn.empty() || detachFn.empty())
            return -1;
        int32_t id = addUse(key, attachFn, detachFn, object);
        if (id != -1)
            return id;
        ScopedLock calls(this, &m_componentCalls);
        // A first attach that ran meanwhile made the attachment.
        id = addUse(key, attachFn, detachFn, object);
        if (id != -1)
            return id;
        if (!callAttachFn(attachFn, key))
            return -1;
        ScopedLock lock(this, &m_mutex);
        Memory::TSharedPtr<Attachment> made(new Attachment(key, attachFn, detachFn, object));
        m_attachments.push_back(made);
        return made->id();
    }

    int32_t detach(const Key& key, const AttachFn& detachFn)
    {
        if (!ready() || detachFn.empty())
            return -1;
        bool last = false;
        int32_t id = dropUse(key, detachFn, last);
        if (id == -1 || !last)
            return id;
        ScopedLock calls(this, &m_componentCalls);
        // Again: another detach may have ended the attachment meanwhile, or
        // an attach raised its count.
        id = dropUse(key, detachFn, last);
        if (id == -1 || !last)
            return id;
        // A failed detach keeps the attachment, so a later detach retries.
        if (!callAttachFn(detachFn, key))
            return -1;
        Memory::TSharedPtr<Attachment> kept;
        {
            ScopedLock lock(this, &m_mutex);
            auto it = findDetach(key, detachFn, id);
            if (it == m_attachments.end())
                return id;
            if ((*it)->count() == 1) {
                m_attachments.erase(it);
                return id;
            }
            // Attaches came in while the component detached: they share this
            // attachment and hold its id, so it stays (without this detach's
            // use) and the component gets the procedure back.
            (*it)->release();
            kept = *it;
        }
        if (callAttachFn(kept->attachFn(), key))
            return id;
        // Refused: the attachment can serve nobody; its subscribers' detaches
        // find nothing.
        ScopedLock lock(this, &m_mutex);
        auto it = findDetach(key, detachFn, id);
        if (it != m_attachments.end())
            m_attachments.erase(it);
        return id;
    }

    // Runs the invoker on the function with the current notification
    // procedure; false when anything is missing.
    bool callAttachFn(const AttachFn& fn, const Key& key)
    {
        Proc proc;
        Invoker invoker;
        {
            ScopedLock lock(this, &m_mutex);
            proc = m_notifyProc;
            invoker = m_invoker;
        }
        if (proc.empty() || invoker.empty() || fn.empty())
            return false;
        if constexpr (std::is_same_v<Key, default_key>)
            return invoker(fn, proc);
        else
            return invoker(fn, key, proc);
    }

    // Appends the ids of the attachments whose key matches, in order.
    void findKeys(const Key& key, const KeyPredicate& predicate, std::vector<int32_t>& ids)
    {
        ScopedLock lock(this, &m_mutex);
        for (const Memory::TSharedPtr<Attachment>& a : m_attachments)
            if (a->keyMatches(key, predicate))
                ids.push_back(a->id());
    }

    sc_proc_impl(const sc_proc_impl&) = delete;
    sc_proc_impl& operator=(const sc_proc_impl&) = delete;

private:
    bool ready()
    {
        ScopedLock lock(this, &m_mutex);
        return !m_notifyProc.empty() && !m_invoker.empty();
    }

    // One more use of the equal attachment: its id, or -1 when there is none.
    int32_t addUse(const Key& key, const AttachFn& attachFn, const AttachFn& detachFn, const ComPtr& object)
    {
        ScopedLock lock(this, &m_mutex);
        for (const Memory::TSharedPtr<Attachment>& a : m_attachments) {
            if (a->sameAs(key, attachFn, detachFn, object, KeyPredicate())) {
                a->addRef();
                return a->id();
            }
        }
        return -1;
    }

    // The id of the first matching attachment (-1: none). One use is dropped
    // when it has several; `last` tells that it has one, which only the
    // component's detach may end.
    int32_t dropUse(const Key& key, const AttachFn& detachFn, bool& last)
    {
        ScopedLock lock(this, &m_mutex);
        last = false;
        auto it = findDetach(key, detachFn, 0);
        if (it == m_attachments.end())
            return -1;
        if ((*it)->count() > 1)
            (*it)->release();
        else
            last = true;
        return (*it)->id();
    }

    // First attachment with an equal key and detach function (and the given
    // id unless it is 0). The caller holds the mutex.
    typename std::list<Memory::TSharedPtr<Attachment>>::iterator findDetach(const Key& key, const AttachFn& detachFn,
                                                                            int32_t id)
    {
        for (auto it = m_attachments.begin(); it != m_attachments.end(); ++it) {
            const Attachment& a = **it;
            if (a.key() == key && a.detachFn() == detachFn && (id == 0 || a.id() == id))
                return it;
        }
        return m_attachments.end();
    }

    Proc m_notifyProc;
    Invoker m_invoker;
    std::list<Memory::TSharedPtr<Attachment>> m_attachments;
    sc_mutex m_mutex;
    // Held around the component's attach and detach (never around an
    // event), so that they reach the component one at a time and in the
    // order of the counts: an attach that shares an attachment while its
    // last detach runs is never lost.
    sc_mutex m_componentCalls;
};

template <class Key, class Proc, class AttachFn, class ComPtr, class Invoker>
class TSubscribeCore {
public:
    typedef sc_proc_impl<Key, Proc, AttachFn, ComPtr, Invoker> Procs;
    typedef typename Procs::KeyPredicate KeyPredicate;

    TSubscribeCore() {}

    void setNotifyProcs(const Proc& proc, const Invoker& invoker)
    {
        Memory::TSharedPtr<Procs> p;
        {
            std::lock_guard<std::mutex> guard(m_create);
            if (!m_procs)
                m_procs = Memory::TSharedPtr<Procs>(new Procs);
            p = m_procs;
        }
        p->setNotifyProcs(proc, invoker);
    }

    int32_t attach(const Key& key, const AttachFn& attachFn, const AttachFn& detachFn, const ComPtr& object)
    {
        Memory::TSharedPtr<Procs> p = procs();
        return p ? p->attach(key, attachFn, detachFn, object) : -1;
    }

    int32_t detach(const Key& key, const AttachFn& detachFn)
    {
        Memory::TSharedPtr<Procs> p = procs();
        return p ? p->detach(key, detachFn) : -1;
    }

    bool bindProc(int32_t sid, uint32_t proc, int32_t id)
    {
        Memory::TSharedPtr<sc_info_impl> i;
        {
            std::lock_guard<std::mutex> guard(m_create);
            if (!m_infos)
                m_infos = Memory::TSharedPtr<sc_info_impl>(new sc_info_impl);
            i = m_infos;
        }
        return i->bind(sid, proc, id);
    }

    bool unbindProc(int32_t sid, uint32_t proc)
    {
        Memory::TSharedPtr<sc_info_impl> i = infos();
        return i ? i->unbind(sid, proc) : false;
    }

    // default_key: every subscriber of the subscription. Keyed: the
    // subscribers of every attachment whose key matches, ordered by
    // attachment, then by binding; true when an attachment matched.
    bool getTargets(const Key& key, Json::Value& targets, const KeyPredicate& predicate)
    {
        Memory::TSharedPtr<sc_info_impl> i = infos();
        if (!i)
            return false;
        if constexpr (std::is_same_v<Key, default_key>) {
            i->collect(-1, targets);
            return targets.isArray() && !targets.empty();
        } else {
            Memory::TSharedPtr<Procs> p = procs();
            if (!p)
                return false;
            std::vector<int32_t> ids;
            p->findKeys(key, predicate, ids);  // attachment mutex released here
            for (int32_t id : ids)
                i->collect(id, targets);
            return !ids.empty();
        }
    }

    TSubscribeCore(const TSubscribeCore&) = delete;
    TSubscribeCore& operator=(const TSubscribeCore&) = delete;

private:
    Memory::TSharedPtr<Procs> procs()
    {
        std::lock_guard<std::mutex> guard(m_create);
        return m_procs;
    }
    Memory::TSharedPtr<sc_info_impl> infos()
    {
        std::lock_guard<std::mutex> guard(m_create);
        return m_infos;
    }

    std::mutex m_create;
    // Destroyed in reverse order: the attachments (detaching from their
    // components) before the registry.
    Memory::TSharedPtr<sc_info_impl> m_infos;
    Memory::TSharedPtr<Procs> m_procs;
};

template <class Proc, class AttachFn, class ComPtr, class Key = default_key>
class TSubscribe {
public:
    typedef typename sc_types<Key, Proc, AttachFn>::Invoker Invoker;
    typedef typename sc_types<Key, Proc, AttachFn>::KeyPredicate KeyPredicate;
    typedef TSubscribeCore<Key, Proc, AttachFn, ComPtr, Invoker> Core;

    TSubscribe() {}

    void setNotifyProcs(const Proc& proc, const Invoker& invoker)
    {
        Memory::TSharedPtr<Core> c;
        {
            std::lock_guard<std::mutex> guard(m_create);
            if (!m_core)
                m_core = Memory::TSharedPtr<Core>(new Core);
            c = m_core;
        }
        c->setNotifyProcs(proc, invoker);
    }

    // Attachment id, or -1.
    int32_t attach(const AttachFn& attachFn, const AttachFn& detachFn, const ComPtr& object)
        requires std::is_same_v<Key, default_key>
    {
        return attach(default_key(), attachFn, detachFn, object);
    }
    int32_t attach(const Key& key, const AttachFn& attachFn, const AttachFn& detachFn, const ComPtr& object)
    {
        Memory::TSharedPtr<Core> c = core();
        return c ? c->attach(key, attachFn, detachFn, object) : -1;
    }

    int32_t detach(const AttachFn& detachFn)
        requires std::is_same_v<Key, default_key>
    {
        return detach(default_key(), detachFn);
    }
    int32_t detach(const Key& key, const AttachFn& detachFn)
    {
        Memory::TSharedPtr<Core> c = core();
        return c ? c->detach(key, detachFn) : -1;
    }

    bool bindProc(int32_t sid, uint32_t proc, int32_t id)
    {
        Memory::TSharedPtr<Core> c = core();
        return c ? c->bindProc(sid, proc, id) : false;
    }

    bool unbindProc(int32_t sid, uint32_t proc)
    {
        Memory::TSharedPtr<Core> c = core();
        return c ? c->unbindProc(sid, proc) : false;
    }

    bool getTargets(Json::Value& targets)
        requires std::is_same_v<Key, default_key>
    {
        Memory::TSharedPtr<Core> c = core();
        return c ? c->getTargets(default_key(), targets, KeyPredicate()) : false;
    }
    // An empty predicate means plain key equality; otherwise it is called
    // with (this key, an attachment's key).
    bool getTargets(const Key& key, Json::Value& targets, const KeyPredicate& predicate)
        requires(!std::is_same_v<Key, default_key>)
    {
        Memory::TSharedPtr<Core> c = core();
        return c ? c->getTargets(key, targets, predicate) : false;
    }

    TSubscribe(const TSubscribe&) = delete;
    TSubscribe& operator=(const TSubscribe&) = delete;

private:
    Memory::TSharedPtr<Core> core()
    {
        std::lock_guard<std::mutex> guard(m_create);
        return m_core;
    }

    std::mutex m_create;
    Memory::TSharedPtr<Core> m_core;
};

}  // namespace Subscribe
}  // namespace Zolva
