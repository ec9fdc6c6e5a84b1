// TFunction0..TFunction5: callable values that hold a plain function or a
// member function bound to one object. No allocation, no virtual call;
// copying a callable copies its few words. The result type comes first:
// TFunction2<R, A1, A2> takes two arguments and returns R.
//
// Kind word: 0 empty, 1 member, 2 plain function, 16..0xFFFFFFFE a member
// function carrying a type tag, 0xFFFFFFFF the invalid marker (matches a
// tagged member callable of any tag that binds the same target).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "infra/infra3/ThreadLocal.h"

namespace Zolva {
namespace Infra {

enum : uint32_t {
    kindEmpty = 0,
    kindMember = 1,
    kindFunction = 2,
    kindTagFirst = 16,
    kindInvalid = 0xFFFFFFFFu,
};

namespace Detail {

struct FunctionProbe {
    void f();
};

// Readable form of a mangled type name; made once per bound class and kept
// for the life of the process.
const char* readableTypeName(const char* mangled);

template <class C>
const char* boundTypeName()
{
    static const char* const name = readableTypeName(typeid(const C*).name());
    return name;
}

template <class R, class... A>
class TFunctionImpl {
protected:
    // Calls the stored target; `fn` holds the member or plain function bytes.
    using Invoker = R (*)(const void* fn, void* obj, A... args);
    static constexpr size_t kWordSize = sizeof(void (FunctionProbe::*)());

public:
    TFunctionImpl() = default;

    // Null gives an empty callable.
    TFunctionImpl(R (*f)(A...))
    {
        if (f != nullptr) {
            store(&f, sizeof(f));
            m_kind = kindFunction;
            m_invoker = &callPlain;
        }
    }

    template <class C>
    TFunctionImpl(R (C::*f)(A...), C* obj) : TFunctionImpl(f, obj, kindMember)
    {
    }

    template <class C>
    TFunctionImpl(R (C::*f)(A...) const, const C* obj) : TFunctionImpl(f, obj, kindMember)
    {
    }

    // A member callable with an explicit kind word: a type tag (16 and up)
    // or the invalid marker.
    template <class C>
    TFunctionImpl(R (C::*f)(A...), C* obj, uint32_t kind)
    {
        bindMember(f, obj, kind);
    }

    template <class C>
    TFunctionImpl(R (C::*f)(A...) const, const C* obj, uint32_t kind)
    {
        bindMember(f, const_cast<C*>(obj), kind);
    }

    bool empty() const { return m_kind == kindEmpty; }
    bool isInvalid() const { return m_kind == kindInvalid; }
    uint32_t kind() const { return m_kind; }
    const char* typeName() const { return m_typeName; }

    bool operator==(const TFunctionImpl& other) const
    {
        const uint32_t a = m_kind;
        const uint32_t b = other.m_kind;
        if (a < kindTagFirst || b < kindTagFirst) {
            if (a != b)
                return false;
            if (a == kindMember)
                return sameFunction(other) && m_obj == other.m_obj;
            if (a == kindFunction)
                return sameFunction(other);
            return true;
        }
        if (a != kindInvalid && b != kindInvalid && a != b)
            return false;
        return sameFunction(other) && m_obj == other.m_obj;
    }
    bool operator!=(const TFunctionImpl& other) const { return !(*this == other); }

    R operator()(A... args) const
    {
        if (m_kind == kindMember || m_kind == kindFunction)
            return m_invoker(m_fn, m_obj, std::forward<A>(args)...);
        if (m_kind >= kindTagFirst && m_kind != kindInvalid) {
            setFunctionCallTag(static_cast<int>(m_kind));
            return m_invoker(m_fn, m_obj, std::forward<A>(args)...);
        }
        std::printf("FUNCTION_FUNCTION::operator() invalid function type : %u, typeid : %s\n",
                    m_kind, m_typeName != nullptr ? m_typeName : "(null)");
        std::fflush(stdout);
        if constexpr (std::is_void_v<R>)
            return;
        else
            return defaultResult();
    }

    template <class C>
    static R invokeMember(C* obj, R (C::*f)(A...), A... args)
    {
        return (obj->*f)(std::forward<A>(args)...);
    }

    static R invokeFunction(R (*f)(A...), A... args) { return f(std::forward<A>(args)...); }

private:
    template <class F, class C>
    void bindMember(F f, C* obj, uint32_t kind)
    {
        static_assert(sizeof(F) <= kWordSize, "member pointer does not fit the function word");
        store(&f, sizeof(f));
        m_obj = const_cast<void*>(static_cast<const void*>(obj));
        m_kind = kind;
        m_typeName = boundTypeName<C>();
        m_invoker = &callMember<C, F>;
    }

    void store(const void* f, size_t size)
    {
        std::memset(m_fn, 0, sizeof(m_fn));
        std::memcpy(m_fn, f, size);
    }

    bool sameFunction(const TFunctionImpl& other) const
    {
        return std::memcmp(m_fn, other.m_fn, sizeof(m_fn)) == 0;
    }

    static R callPlain(const void* fn, void*, A... args)
    {
        R (*f)(A...);
        std::memcpy(&f, fn, sizeof(f));
        return invokeFunction(f, std::forward<A>(args)...);
    }

    template <class C, class F>
    static R callMember(const void* fn, void* obj, A... args)
    {
        F f;
        std::memcpy(&f, fn, sizeof(f));
        return (static_cast<C*>(obj)->*f)(std::forward<A>(args)...);
    }

    static R defaultResult()
    {
        if constexpr (std::is_reference_v<R>) {
            static std::remove_reference_t<R> value{};
            return value;
        } else {
            return R();
        }
    }

    alignas(void*) unsigned char m_fn[kWordSize] = {};
    void* m_obj = nullptr;
    uint32_t m_kind = kindEmpty;
    const char* m_typeName = nullptr;
    Invoker m_invoker = nullptr;
};

} // namespace Detail

template <class R>
class TFunction0 : public Detail::TFunctionImpl<R> {
public:
    using Detail::TFunctionImpl<R>::TFunctionImpl;
    TFunction0() = default;
};

template <class R, class A1>
class TFunction1 : public Detail::TFunctionImpl<R, A1> {
public:
    using Detail::TFunctionImpl<R, A1>::TFunctionImpl;
    TFunction1() = default;
};

template <class R, class A1, class A2>
class TFunction2 : public Detail::TFunctionImpl<R, A1, A2> {
public:
    using Detail::TFunctionImpl<R, A1, A2>::TFunctionImpl;
    TFunction2() = default;
};

template <class R, class A1, class A2, class A3>
class TFunction3 : public Detail::TFunctionImpl<R, A1, A2, A3> {
public:
    using Detail::TFunctionImpl<R, A1, A2, A3>::TFunctionImpl;
    TFunction3() = default;
};

template <class R, class A1, class A2, class A3, class A4>
class TFunction4 : public Detail::TFunctionImpl<R, A1, A2, A3, A4> {
public:
    using Detail::TFunctionImpl<R, A1, A2, A3, A4>::TFunctionImpl;
    TFunction4() = default;
};

template <class R, class A1, class A2, class A3, class A4, class A5>
class TFunction5 : public Detail::TFunctionImpl<R, A1, A2, A3, A4, A5> {
public:
    using Detail::TFunctionImpl<R, A1, A2, A3, A4, A5>::TFunctionImpl;
    TFunction5() = default;
};

} // namespace Infra
} // namespace Zolva
