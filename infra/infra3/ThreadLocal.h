// CThreadLocalKey: one platform thread-local slot holding a pointer-sized
// value per thread. setFunctionCallTag records the tag of the callable that
// the calling thread is about to run.
#pragma once

namespace Zolva {
namespace Infra {

class CThreadLocalKey {
public:
    CThreadLocalKey();
    ~CThreadLocalKey();
    CThreadLocalKey(const CThreadLocalKey&) = delete;
    CThreadLocalKey& operator=(const CThreadLocalKey&) = delete;

    // False when no slot could be allocated or the platform refuses.
    bool set(const void* value);
    // False when no slot could be allocated; otherwise the calling thread's
    // value (null when it never set one).
    bool get(void*& value) const;
    bool valid() const;

private:
    struct Internal;
    Internal* m_internal;
};

void setFunctionCallTag(int tag);
// The tag last recorded on the calling thread, 0 when none was; the system
// itself never reads it (diagnosis and tests).
int getFunctionCallTag();

} // namespace Infra
} // namespace Zolva
