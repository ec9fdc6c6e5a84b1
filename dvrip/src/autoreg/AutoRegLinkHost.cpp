#include "dvrip/src/autoreg/AutoRegLinkHost.h"

#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/NetWorkService.h"

namespace Zolva {
namespace DVRIP {
namespace {

class CNetServiceLinkHost : public IAutoRegLinkHost {
public:
    bool registreAutoRegConn(int index, int link, int fd, const char* address) override
    {
        return CNetWorkService::instance()->registreAutoRegConn(index, link, fd, address, 64);
    }
    bool closeAutoRegConn(int index) override { return CNetWorkService::instance()->closeAutoRegConn(index); }
    bool sendAutoRegConn(int index, int link, const uint8_t* data, size_t length) override
    {
        // The send queue copies what it cannot write at once.
        tagMsgHdr message;
        message.data = const_cast<uint8_t*>(data);
        message.len = static_cast<uint32_t>(length);
        message.cmd = data[kHdrCmd];
        return CNetWorkService::instance()->sendAutoRegConn(index, link, &message);
    }
};

} // namespace

IAutoRegLinkHost* netServiceLinkHost()
{
    static CNetServiceLinkHost host;
    return &host;
}

} // namespace DVRIP
} // namespace Zolva
