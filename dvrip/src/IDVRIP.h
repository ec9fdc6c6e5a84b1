// DVRIP::IDVRIP ("DVRIP::DVRIP"): the DVRIP server as the start-up reaches
// it through the component framework: initNetTran, setNetConfig and start
// in this order, stop at shut-down. The argument records are in-memory
// settings, never sent anywhere.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace DVRIP {

struct NetTranConfig {
    uint8_t threadNum = 0;   // transmit worker threads (at most 16 are used)
    uint8_t slot = 0;        // worker slot in ms (at most 100)
    uint8_t reserved1 = 0;
    uint8_t reserved2 = 0;
    uint32_t maxBufLen = 0;  // largest transmit buffer in KB
    uint32_t reserved[6] = {};
};

struct NetConfig {
    uint16_t sendBufKB = 128;   // SO_SNDBUF of client connections, KB (at most 2048)
    uint16_t sendBufKB2 = 128;  // second buffer size, KB (at most 2048); not used by the core
    uint8_t key[16] = {};       // DES key of the login's encoded user name and password
    uint8_t keyLen = 0;         // 1..16; 0 or more selects the configured default key
    uint8_t mode = 0;           // 1 or 2: the older protocol version 5
    uint32_t maxBufBytes = 0;   // control-queue budget per connection; 0 means 2097152
};

class IDVRIP : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "DVRIP::DVRIP"; }

    // Not implemented in the interface: set 0x10030010 and answer false.
    virtual bool initNetTran(const NetTranConfig& config);
    virtual bool setNetConfig(const NetConfig& config);
    virtual bool start();
    virtual bool stop();
    virtual bool reserved9();
    virtual bool reserved10();
};

}  // namespace DVRIP
}  // namespace Zolva
