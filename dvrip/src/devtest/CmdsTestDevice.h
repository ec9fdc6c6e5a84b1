// CmdsTestDevice: the device tests of one DVRIP connection (command 0x62):
// network, a snapshot on every channel, FTP server and DDNS. Each answers
// with a 0x62 header whose byte 9 is 0 on success; the DDNS test answers
// when the DDNS client reports, on that client's thread.
//
// One per connection, made on its first 0x62 and deleted with it; requests
// run on the DVRIP service thread. Keeps only the text of a DDNS test whose
// result is still to come.
#pragma once

#include <string>

#include "dvrip/src/core/CommandOperation.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

class CmdsTestDevice : public CCommandOperation {
public:
    // The size of the FTP server record of the FTP test.
    static constexpr uint32_t ftpRecordSize = 120;

    explicit CmdsTestDevice(conn* c);
    ~CmdsTestDevice() override;

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

    // The parameters of a DDNS test text ("Protocol:...\r\nAddress:..."),
    // as the DDNS client takes them.
    static Json::Value ddnsParams(const std::string& text);

private:
    void onTestNet();
    void onTestSnap();
    void onTestFtp();
    void onTestDdns();
    void onDdnsResult(bool ok);
    void reply(bool ok);

    std::string m_ddnsText;
};

COperation* makeTestDevice(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
