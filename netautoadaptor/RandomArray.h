// CRandomArray: an array of element pointers whose elements remember their
// own index (through a CArrayItem<N> base), so that removal needs no
// search. Removal moves the last element into the freed place; order is not
// kept. Not locked: the owner guards it.
#pragma once

#include <cstddef>
#include <vector>

namespace Zolva {
namespace NetAutoAdaptor {

// N tells apart several arrays one element may belong to at once.
template <int N>
class CArrayItem {
public:
    CArrayItem() = default;
    virtual ~CArrayItem() = default;

    int getArrayIndex() const { return m_arrayIndex; }
    void setArrayIndex(int index) { m_arrayIndex = index; }

private:
    int m_arrayIndex = -1;
};

// The array does not own its elements.
template <int N>
struct DeallocatorFake {
    template <class T>
    void operator()(T*) const
    {
    }
};

struct DeallocatorDelete {
    template <class T>
    void operator()(T* p) const
    {
        delete p;
    }
};

template <class T, int N, class Deallocator = DeallocatorFake<N>>
class CRandomArray {
public:
    CRandomArray() = default;
    ~CRandomArray()
    {
        for (T* item : m_items)
            Deallocator()(item);
    }
    CRandomArray(const CRandomArray&) = delete;
    CRandomArray& operator=(const CRandomArray&) = delete;

    void add(T* item)
    {
        item->CArrayItem<N>::setArrayIndex(static_cast<int>(m_items.size()));
        m_items.push_back(item);
    }

    void removeAt(int index)
    {
        if (index < 0 || static_cast<size_t>(index) >= m_items.size())
            return;
        T* item = m_items[index];
        T* last = m_items.back();
        item->CArrayItem<N>::setArrayIndex(-1);
        if (last != nullptr && last != item)
            last->CArrayItem<N>::setArrayIndex(index);
        m_items[index] = last;
        m_items.pop_back();
        Deallocator()(item);
    }

    // Only an element of this array is removed; false for any other.
    bool remove(T* item)
    {
        if (item == nullptr || !contains(item))
            return false;
        removeAt(item->CArrayItem<N>::getArrayIndex());
        return true;
    }

    // True when the element sits in this very array.
    bool contains(const T* item) const
    {
        int i = item->CArrayItem<N>::getArrayIndex();
        return i >= 0 && static_cast<size_t>(i) < m_items.size() && m_items[i] == item;
    }

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T* operator[](size_t i) const { return m_items[i]; }

private:
    std::vector<T*> m_items;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
