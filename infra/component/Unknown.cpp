#include "infra/component/Unknown.h"

#include <atomic>
#include <typeinfo>

#include "infra/component/Client.h"
#include "infra/component/ClientInstanceList.h"
#include "infra/component/ComponentError.h"
#include "infra/component/ObjectTable.h"
#include "infra/infra3/Assert.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace Component {

struct IUnknown::Internal {
    std::atomic<int32_t> refCount{1};
    // Set by the first hand-over or addRef and never cleared; the old value
    // of the exchange decides whether a hand-over adds a reference.
    std::atomic<int32_t> handedOut{0};
    std::atomic<Detail::CObjectTable*> objectTable{nullptr};
    uint32_t objectId = 0;
};

namespace {
std::atomic<uint32_t> s_nextObjectId{0};

uint32_t nextObjectId()
{
    uint32_t id;
    do {
        id = s_nextObjectId.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (id == 0);  // 0 means "no object" to the id's readers
    return id;
}
}  // namespace

struct UnknownAccess {
    static IUnknown::Internal* get(const IUnknown* object) { return object->m_internal; }
};

IUnknown::IUnknown() : m_internal(new Internal)
{
    m_internal->objectId = nextObjectId();
}

IUnknown::~IUnknown()
{
    delete m_internal;
    m_internal = nullptr;
}

int32_t IUnknown::addRef()
{
    m_internal->handedOut.exchange(1);
    return m_internal->refCount.fetch_add(1) + 1;
}

int32_t IUnknown::release()
{
    Detail::CObjectTable* table = m_internal->objectTable.load();
    if (table)
        table->lock();
    int32_t n = m_internal->refCount.fetch_sub(1) - 1;
    if (table) {
        // Leaving the table in the same locked step as the last decrement
        // keeps a concurrent search from finding an object at count 0.
        if (n == 0)
            table->remove(this);
        table->unlock();
    }
    if (n == 0)
        destroy();
    return n;
}

int32_t decreaseRefCount(IUnknown* object)
{
    ZOLVA_ASSERT(object);
    return UnknownAccess::get(object)->refCount.fetch_sub(1) - 1;
}

int32_t getRefCount(IUnknown* object)
{
    ZOLVA_ASSERT(object);
    return UnknownAccess::get(object)->refCount.load();
}

void setObjectTable(IUnknown* object, Detail::CObjectTable* table)
{
    ZOLVA_ASSERT(object);
    UnknownAccess::get(object)->objectTable.store(table);
}

void makeInstanceForTable(IUnknown* object)
{
    ZOLVA_ASSERT(object);
    IUnknown::Internal* in = UnknownAccess::get(object);
    if (in->handedOut.exchange(1) == 1)
        in->refCount.fetch_add(1);
}

uint32_t getObjectId(const IUnknown* object)
{
    return object ? UnknownAccess::get(object)->objectId : 0;
}

namespace Detail {

IUnknown* takeCreatedObject(IUnknown* object)
{
    if (!object) {
        Infra::setLastError(errorCreateObjectFailed);
        return nullptr;
    }
    IUnknown::Internal* in = UnknownAccess::get(object);
    if (in->objectTable.load())
        return object;
    in->handedOut.exchange(1);
    return object;
}

IUnknown* takeInstanceObject(IUnknown* object)
{
    if (!object) {
        Infra::setLastError(errorGetInstanceFailed);
        return nullptr;
    }
    IUnknown::Internal* in = UnknownAccess::get(object);
    if (in->objectTable.load())
        return object;
    if (in->handedOut.exchange(1) == 1)
        in->refCount.fetch_add(1);
    return object;
}

int32_t addRefUnknown(IUnknown* object)
{
    return object ? object->addRef() : 0;
}

int32_t releaseUnknown(IUnknown* object)
{
    if (!object)
        return 0;
    if (IClient* client = dynamic_cast<IClient*>(object))
        return ClientFactory::releaseClientObject(client);
    return object->release();
}

}  // namespace Detail
}  // namespace Component
}  // namespace Zolva
