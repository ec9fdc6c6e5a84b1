// StorageFunc::IStorage ("StorageFunc::Storage"): disk time bounds and
// month bitmaps; StorageFunc::IStorageFunc ("StorageFunc::StorageFunc"):
// the tank information. No component implements them on this device;
// operations that are not implemented set the last error 0x10030010 and
// answer false.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace StorageFunc {

// One disk's recording bounds as getBoundTimeEx fills it: two
// zero-terminated texts within their fields.
struct BoundTimeRecord {
    int32_t disk;
    char startTime[20];
    char endTime[20];
    char reserved[84];
};
static_assert(sizeof(BoundTimeRecord) == 128, "bound-time record layout");

class IStorage : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "StorageFunc::Storage"; }

    // records: one per disk; recordCount: 0 on entry, then how many the
    // component filled.
    virtual bool getBoundTimeEx(const int32_t* disks, int diskCount, BoundTimeRecord* records, int& recordCount);
    // yearMonth: the year, then the month; bit d of `days` for day d.
    virtual bool getBitmapEx(const int32_t yearMonth[2], uint32_t& days);
};

class IStorageFunc : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "StorageFunc::StorageFunc"; }

    virtual bool getTankInfo(Json::Value& info);
};

} // namespace StorageFunc
} // namespace Zolva
