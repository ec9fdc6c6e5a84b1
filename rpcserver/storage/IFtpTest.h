// Storage::IFtpTest ("Storage::FtpTest"): checks a named FTP account.
// No component implements it on this device; operations that are not
// implemented set the last error 0x10030010 and answer false.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Storage {

// What checkAuthority finds for a name.
struct FtpAuthority {
    uint8_t access;
    uint8_t authority;  // 3: read and write; else read only
    uint8_t flags;      // bit 0 list, bit 1 delete file, bit 2 delete directory
    uint8_t reserved[13];
};

struct FtpTestCaps {
    uint8_t support;  // nonzero: the FTP test is supported
    uint8_t reserved[15];
};

class IFtpTest : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Storage::FtpTest"; }

    virtual bool checkAuthority(const char* name, FtpAuthority& authority);
    virtual bool getCaps(FtpTestCaps& caps);
};

} // namespace Storage
} // namespace Zolva
