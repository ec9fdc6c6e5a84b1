#include "dvrip/src/core/LoggedInSeqRegistry.h"

#include <set>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {

namespace {

struct Registry {
    Infra::CMutex lock;
    std::set<uint32_t> ids;
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

bool LoggedInSeqRegistry::find(uint32_t id)
{
    Registry& r = registry();
    Infra::CGuard guard(r.lock);
    return r.ids.count(id) != 0;
}

int LoggedInSeqRegistry::insert(uint32_t id)
{
    Registry& r = registry();
    Infra::CGuard guard(r.lock);
    r.ids.insert(id);
    return 0;
}

int LoggedInSeqRegistry::erase(uint32_t id)
{
    Registry& r = registry();
    Infra::CGuard guard(r.lock);
    return static_cast<int>(r.ids.erase(id));
}

uint64_t nowSeconds()
{
    return Infra::CTime::getCurrentTime().makeTime();
}

}  // namespace DVRIP
}  // namespace Zolva
