#include "infra/infra3/ThreadLocal.h"

#include <cstdint>

#include <pthread.h>

namespace Zolva {
namespace Infra {

struct CThreadLocalKey::Internal {
    pthread_key_t key;
    bool valid = false;
};

CThreadLocalKey::CThreadLocalKey() : m_internal(new Internal)
{
    m_internal->valid = pthread_key_create(&m_internal->key, nullptr) == 0;
}

CThreadLocalKey::~CThreadLocalKey()
{
    if (m_internal->valid)
        pthread_key_delete(m_internal->key);
    delete m_internal;
    m_internal = nullptr;
}

bool CThreadLocalKey::valid() const
{
    return m_internal->valid;
}

bool CThreadLocalKey::set(const void* value)
{
    if (!m_internal->valid)
        return false;
    return pthread_setspecific(m_internal->key, value) == 0;
}

bool CThreadLocalKey::get(void*& value) const
{
    if (!m_internal->valid)
        return false;
    value = pthread_getspecific(m_internal->key);
    return true;
}

namespace {

// Deliberately never destroyed: threads may run callables during exit.
CThreadLocalKey& callTagKey()
{
    static CThreadLocalKey* key = new CThreadLocalKey;
    return *key;
}

// Created during static initialisation, as the system expects.
[[maybe_unused]] CThreadLocalKey& g_callTagInit = callTagKey();

} // namespace

void setFunctionCallTag(int tag)
{
    callTagKey().set(reinterpret_cast<const void*>(static_cast<intptr_t>(tag)));
}

int getFunctionCallTag()
{
    void* value = nullptr;
    if (!callTagKey().get(value))
        return 0;
    return static_cast<int>(reinterpret_cast<intptr_t>(value));
}

} // namespace Infra
} // namespace Zolva
