// TSharedPtr: reference-counted owning pointer. Several holders share one
// heap object; the last one to let go deletes it. The count lives in a
// separately allocated control block, which may carry its own deleter, so a
// pointer to an incomplete or abstract type works as long as it was built
// from the complete type.
//
// Copies of one pointer may be made and dropped on different threads; one
// pointer object assigned or reset from several threads needs its holder's
// lock. The owned object gets no protection from the pointer.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <typeinfo>

#include "infra/infra3/Assert.h"
#include "infra/memory/Atomic.h"

namespace Zolva {
namespace Memory {

namespace Detail {

template <class T>
inline void checked_delete(T* p)
{
    static_assert(sizeof(T) > 0, "deleting an incomplete type");
    delete p;
}

class sp_counted_base {
public:
    sp_counted_base() = default;
    sp_counted_base(const sp_counted_base&) = delete;
    sp_counted_base& operator=(const sp_counted_base&) = delete;
    virtual ~sp_counted_base() = default;

    // Deletes the owned object (or hands it to the deleter).
    virtual void dispose() = 0;
    // Deletes the control block itself.
    virtual void destroy() { delete this; }
    // The deleter when it is of the described type, else null.
    virtual void* get_deleter(const std::type_info& type) = 0;

    void add_ref() { atomicIncrement(&m_useCount); }

    // The object goes before its block: its destructor may still look at
    // other pointers that share the block.
    void release()
    {
        if (atomicDecrement(&m_useCount) == 0) {
            dispose();
            destroy();
        }
    }

    int32_t use_count() const { return __atomic_load_n(&m_useCount, __ATOMIC_RELAXED); }

private:
    int32_t m_useCount = 1;
};

template <class T>
class sp_counted_impl_p : public sp_counted_base {
public:
    explicit sp_counted_impl_p(T* p) : m_px(p) {}
    void dispose() override { checked_delete(m_px); }
    void* get_deleter(const std::type_info&) override { return nullptr; }

private:
    T* m_px;
};

template <class P, class D>
class sp_counted_impl_pd : public sp_counted_base {
public:
    sp_counted_impl_pd(P p, D d) : m_ptr(p), m_del(d) {}
    void dispose() override { m_del(m_ptr); }
    void* get_deleter(const std::type_info& type) override
    {
        return type == typeid(D) ? &m_del : nullptr;
    }

private:
    P m_ptr;
    D m_del;
};

// The pointer's `pn` member: one pointer to the control block, null when
// nothing is owned.
class shared_count {
public:
    shared_count() = default;

    // A failed block allocation must not leak the object it was to own.
    template <class Y>
    explicit shared_count(Y* p)
    {
        if (p == nullptr)
            return;
        try {
            m_pi = new sp_counted_impl_p<Y>(p);
        } catch (...) {
            checked_delete(p);
            throw;
        }
    }

    template <class P, class D>
    shared_count(P p, D d)
    {
        try {
            m_pi = new sp_counted_impl_pd<P, D>(p, d);
        } catch (...) {
            d(p);
            throw;
        }
    }

    shared_count(const shared_count& other) : m_pi(other.m_pi)
    {
        if (m_pi != nullptr)
            m_pi->add_ref();
    }

    shared_count& operator=(const shared_count& other)
    {
        sp_counted_base* pi = other.m_pi;
        if (pi != m_pi) {
            if (pi != nullptr)
                pi->add_ref();
            if (m_pi != nullptr)
                m_pi->release();
            m_pi = pi;
        }
        return *this;
    }

    ~shared_count()
    {
        if (m_pi != nullptr)
            m_pi->release();
    }

    void swap(shared_count& other)
    {
        sp_counted_base* tmp = other.m_pi;
        other.m_pi = m_pi;
        m_pi = tmp;
    }

    int32_t use_count() const { return m_pi != nullptr ? m_pi->use_count() : 0; }
    void* get_deleter(const std::type_info& type) const
    {
        return m_pi != nullptr ? m_pi->get_deleter(type) : nullptr;
    }
    bool same(const shared_count& other) const { return m_pi == other.m_pi; }

private:
    sp_counted_base* m_pi = nullptr;
};

struct static_cast_tag {};
struct dynamic_cast_tag {};
struct const_cast_tag {};

} // namespace Detail

// Frees a byte array made with array new; the packagers keep their buffers
// in shared pointers with this deleter.
struct XArrayDeleter {
    template <class T>
    void operator()(T* p) const { delete[] p; }
};

template <class T>
class TSharedPtr {
public:
    using element_type = T;

    TSharedPtr() = default;

    // Built from the complete type: the block deletes a Y even when T is a
    // base or an incomplete type at the holder's side.
    template <class Y>
    explicit TSharedPtr(Y* p) : px(p), pn(p) {}

    // Also takes a literal 0 or NULL.
    explicit TSharedPtr(T* p) : px(p), pn(p) {}

    template <class Y, class D>
    TSharedPtr(Y* p, D d) : px(p), pn(p, d) {}

    TSharedPtr(const TSharedPtr&) = default;
    TSharedPtr& operator=(const TSharedPtr&) = default;

    template <class Y, class = std::enable_if_t<std::is_convertible_v<Y*, T*>>>
    TSharedPtr(const TSharedPtr<Y>& other) : px(other.px), pn(other.pn) {}

    template <class Y, class = std::enable_if_t<std::is_convertible_v<Y*, T*>>>
    TSharedPtr& operator=(const TSharedPtr<Y>& other)
    {
        px = other.px;
        pn = other.pn;
        return *this;
    }

    template <class Y>
    TSharedPtr(const TSharedPtr<Y>& other, Detail::static_cast_tag)
        : px(static_cast<T*>(other.px)), pn(other.pn) {}

    template <class Y>
    TSharedPtr(const TSharedPtr<Y>& other, Detail::const_cast_tag)
        : px(const_cast<T*>(other.px)), pn(other.pn) {}

    template <class Y>
    TSharedPtr(const TSharedPtr<Y>& other, Detail::dynamic_cast_tag)
        : px(dynamic_cast<T*>(other.px)), pn(other.pn)
    {
        if (px == nullptr)
            pn = Detail::shared_count();
    }

    void reset() { TSharedPtr().swap(*this); }

    // Resetting to the object already held would delete it under the
    // holder's feet.
    template <class Y>
    void reset(Y* p)
    {
        ZOLVA_ASSERT(p == 0 || p != px);
        TSharedPtr(p).swap(*this);
    }

    void reset(T* p) { reset<T>(p); }

    template <class Y, class D>
    void reset(Y* p, D d) { TSharedPtr(p, d).swap(*this); }

    void swap(TSharedPtr& other)
    {
        T* tmp = other.px;
        other.px = px;
        px = tmp;
        pn.swap(other.pn);
    }

    T* operator->() const
    {
        ZOLVA_ASSERT(px != 0);
        return px;
    }

    std::add_lvalue_reference_t<T> operator*() const
    {
        ZOLVA_ASSERT(px != 0);
        return *px;
    }

    T* get() const { return px; }
    explicit operator bool() const { return px != nullptr; }
    bool operator!() const { return px == nullptr; }

    int32_t use_count() const { return pn.use_count(); }
    bool unique() const { return pn.use_count() == 1; }

    void* _internal_get_deleter(const std::type_info& type) const { return pn.get_deleter(type); }

private:
    template <class Y>
    friend class TSharedPtr;

    T* px = nullptr;
    Detail::shared_count pn;
};

template <class T, class U>
inline bool operator==(const TSharedPtr<T>& a, const TSharedPtr<U>& b) { return a.get() == b.get(); }

template <class T, class U>
inline bool operator!=(const TSharedPtr<T>& a, const TSharedPtr<U>& b) { return a.get() != b.get(); }

template <class T, class U>
inline bool operator<(const TSharedPtr<T>& a, const TSharedPtr<U>& b)
{
    return reinterpret_cast<uintptr_t>(a.get()) < reinterpret_cast<uintptr_t>(b.get());
}

template <class T>
inline void swap(TSharedPtr<T>& a, TSharedPtr<T>& b) { a.swap(b); }

template <class T, class U>
inline TSharedPtr<T> static_pointer_cast(const TSharedPtr<U>& p)
{
    return TSharedPtr<T>(p, Detail::static_cast_tag());
}

template <class T, class U>
inline TSharedPtr<T> const_pointer_cast(const TSharedPtr<U>& p)
{
    return TSharedPtr<T>(p, Detail::const_cast_tag());
}

template <class T, class U>
inline TSharedPtr<T> dynamic_pointer_cast(const TSharedPtr<U>& p)
{
    return TSharedPtr<T>(p, Detail::dynamic_cast_tag());
}

// The deleter of type D that the pointer's control block carries, or null.
template <class D, class T>
inline D* get_deleter(const TSharedPtr<T>& p)
{
    return static_cast<D*>(p._internal_get_deleter(typeid(D)));
}

} // namespace Memory
} // namespace Zolva
