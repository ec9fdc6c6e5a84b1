// scoped_array: sole owner of an array made with array new; the array is
// deleted with array delete when the holder ends. Not copyable. The RPC
// services keep their per-channel record arrays in it.
#pragma once

#include <cstddef>

#include "infra/infra3/Assert.h"

namespace Zolva {
namespace Memory {

template <class T>
class scoped_array {
public:
    explicit scoped_array(T* p = nullptr) : px(p) {}
    ~scoped_array() { delete[] px; }
    scoped_array(const scoped_array&) = delete;
    scoped_array& operator=(const scoped_array&) = delete;

    void reset(T* p = nullptr)
    {
        if (p != px) {
            delete[] px;
            px = p;
        }
    }

    // The caller indexes only within what it allocated; the array's length
    // is not known here.
    T& operator[](std::ptrdiff_t i) const
    {
        ZOLVA_ASSERT(px != 0);
        ZOLVA_ASSERT(i >= 0);
        return px[i];
    }

    T* get() const { return px; }
    explicit operator bool() const { return px != nullptr; }
    bool operator!() const { return px == nullptr; }

    void swap(scoped_array& other)
    {
        T* tmp = other.px;
        other.px = px;
        px = tmp;
    }

private:
    T* px;
};

} // namespace Memory
} // namespace Zolva
