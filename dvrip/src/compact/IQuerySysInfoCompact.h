// Zolva2ProtocolCompact::IQuerySysInfoCompact
// ("Zolva2ProtocolCompact::IQuerySysInfoCompact"): ready-made answers of
// some system-information sub-types of 0xA4 (general information, disks,
// storage, backup devices). No component of this device implements it:
// every lookup fails and the handlers take their own way or fail. Entries
// a compact leaves alone set the last error 0x10030010 and answer false.
#pragma once

#include <cstdint>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

// Six bit fields of one packed word, from bit 0 upward: 6, 6, 5, 5, 4 and
// 6 bits wide.
struct PackedFields {
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint8_t f4;
    uint8_t f5;
};

// The general-information record of sub-type 0 (44 bytes on the wire); the
// compact gives the fields their meaning. Zeroed by the caller.
struct GeneralInfo {
    uint8_t bytes[4];
    uint32_t words[3];
    PackedFields packedA;
    PackedFields packedB;
    uint32_t tail[5];
};

class IQuerySysInfoCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::IQuerySysInfoCompact"; }

    // buffer of `length` bytes (2048) in, the bytes filled out; count: the
    // disks described.
    virtual bool getDiskInfo(uint8_t* /*buffer*/, uint32_t& /*length*/, int32_t& /*count*/)
    {
        return compactNotImplemented();
    }
    virtual bool getGeneralInfo(GeneralInfo& /*info*/) { return compactNotImplemented(); }
    // buffer: `count` records of 192 bytes in, the records filled out.
    virtual bool getBackupInfo(uint8_t* /*buffer*/, int32_t& /*count*/, uint8_t& /*flag*/)
    {
        return compactNotImplemented();
    }
    // buffer of `length` bytes (64) in, the bytes filled out.
    virtual bool getStorageInfo(uint8_t* /*buffer*/, uint32_t& /*length*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_5_TO_9
    VL_COMPACT_RESERVED_10_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
