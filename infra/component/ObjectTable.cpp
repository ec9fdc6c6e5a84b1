#include "infra/component/ObjectTable.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "infra/component/Unknown.h"

namespace Zolva {
namespace Component {
namespace Detail {

struct CObjectTable::Internal {
    std::recursive_mutex mutex;
    std::vector<IUnknown*> objects;
};

CObjectTable::CObjectTable() : m_internal(new Internal) {}

CObjectTable::~CObjectTable()
{
    delete m_internal;
}

void CObjectTable::lock()
{
    m_internal->mutex.lock();
}

void CObjectTable::unlock()
{
    m_internal->mutex.unlock();
}

void CObjectTable::add(IUnknown* object)
{
    setObjectTable(object, this);
    makeInstanceForTable(object);
    m_internal->objects.push_back(object);
}

void CObjectTable::remove(IUnknown* object)
{
    std::vector<IUnknown*>& v = m_internal->objects;
    v.erase(std::remove(v.begin(), v.end(), object), v.end());
}

IUnknown* CObjectTable::find(const key_base& key)
{
    for (IUnknown* object : m_internal->objects) {
        if (key.same_as(object)) {
            makeInstanceForTable(object);
            return object;
        }
    }
    return nullptr;
}

}  // namespace Detail
}  // namespace Component
}  // namespace Zolva
