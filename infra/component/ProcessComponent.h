// TProcessComponent<T, I>: the base of a component class of which the process
// keeps one object for its whole life. instance() makes it on first use
// (safely when threads race); destroy() never deletes it, so a pointer handed
// out stays valid until exit. T befriends this base when its constructor is
// private.
#pragma once

namespace Zolva {
namespace Component {

template <class T, class I>
class TProcessComponent : public I {
public:
    static T* instance()
    {
        static T* const object = new T();
        return object;
    }

    void destroy() override {}
};

}  // namespace Component
}  // namespace Zolva
