// noncopyable: base of objects that own a lock, a table or another resource
// that must exist once. Deleting through the base runs the whole
// destructor; copying or assigning a derived object does not compile.
#pragma once

namespace Zolva {
namespace noncopyable_ {

class noncopyable {
protected:
    noncopyable() {}

public:
    virtual ~noncopyable() {}

    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

}  // namespace noncopyable_

using noncopyable_::noncopyable;

}  // namespace Zolva
