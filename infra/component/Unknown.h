// IUnknown: base of every object the component framework hands out.
//
// Owns one shared reference count and the hand-over flag that decides
// whether a factory's result carries a fresh reference for its taker.
// Objects listed in a Detail::CObjectTable leave the table in the same
// locked step that drops their last reference. Thread-safe; lock-free for
// objects without a table.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Infra {
struct CVersion;
}

namespace Component {

namespace Detail {
class CObjectTable;
}

class IUnknown {
public:
    IUnknown();
    virtual ~IUnknown();

    // Ends the object; called exactly once, by whoever drops the last
    // reference. Components delete themselves here.
    virtual void destroy() = 0;
    virtual Infra::CVersion getVersion() = 0;

    virtual int32_t addRef();
    virtual int32_t release();

    struct Internal;

    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

private:
    friend struct UnknownAccess;
    Internal* m_internal;
};

// Interlocked decrement alone: no table step and no destroy. Serves the
// client list, which ends clients by its own rules.
int32_t decreaseRefCount(IUnknown* object);
int32_t getRefCount(IUnknown* object);
void setObjectTable(IUnknown* object, Detail::CObjectTable* table);
// Hand-over of a listed object: adds a reference unless this is the very
// first hand-over of a new object.
void makeInstanceForTable(IUnknown* object);

// Non-zero 32-bit serial of the object, fixed at construction. This, not
// the object's address, is what other code and peers may use as its id.
uint32_t getObjectId(const IUnknown* object);

namespace Detail {
// Hand-over of an object made for this caller: the creation reference
// passes to the caller. Null sets 0x1003000D.
IUnknown* takeCreatedObject(IUnknown* object);
// Hand-over of an instance a factory may return many times: the first
// taker gets the creation reference, every later taker a new one. Null
// sets 0x1003000E.
IUnknown* takeInstanceObject(IUnknown* object);
int32_t addRefUnknown(IUnknown* object);
// Gives one reference back; a client goes back to the client list.
int32_t releaseUnknown(IUnknown* object);
}  // namespace Detail

}  // namespace Component
}  // namespace Zolva
