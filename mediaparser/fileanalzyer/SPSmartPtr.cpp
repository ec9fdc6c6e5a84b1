#include "mediaparser/fileanalzyer/SPSmartPtr.h"

#include <map>

#include "mediaparser/fileanalzyer/SPMutex.h"

namespace Zolva {
namespace StreamParser {

namespace {

struct RefTable {
    CSPMutex lock;
    std::map<const void*, int> counts;
};

// Never destroyed: file objects may still be released by threads that run
// while the process exits.
RefTable& table()
{
    static RefTable* t = new RefTable;
    return *t;
}

} // namespace

namespace SPRefTable {

void addRef(const void* p)
{
    if (!p)
        return;
    RefTable& t = table();
    CSPAutoMutexLock guard(t.lock);
    ++t.counts[p];
}

bool release(const void* p)
{
    if (!p)
        return false;
    RefTable& t = table();
    CSPAutoMutexLock guard(t.lock);
    auto it = t.counts.find(p);
    if (it == t.counts.end())
        return false;
    if (--it->second > 0)
        return false;
    t.counts.erase(it);
    return true;
}

int useCount(const void* p)
{
    if (!p)
        return 0;
    RefTable& t = table();
    CSPAutoMutexLock guard(t.lock);
    auto it = t.counts.find(p);
    return it == t.counts.end() ? 0 : it->second;
}

} // namespace SPRefTable

} // namespace StreamParser
} // namespace Zolva
