// CZV2CompactOprParse: turns a DVRIP request into its 32-bit operation code
// (command byte << 24 | first sub-byte << 16 | second sub-byte << 8 | 0xFF;
// a sub-byte of 0xFF means none; -1 means no code). The sub-bytes come from
// header positions fixed per command, or for 0xF4 and 0xF5 from the
// extension text. The tables are read-only after construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "dvrip/src/core/NameValue.h"

namespace Zolva {
namespace DVRIP {

constexpr uint32_t kNoOperation = 0xFFFFFFFFu;

// The 59 parameter names of 0xF4 whose value is their position.
extern const NameValue F4ParameterTable[];
// The 31 configuration request names of 0xF5.
extern const NameValue F5RequestTable[];

// Method number of an 0xF4 operation code by method name: GetParameterNames
// 0, SetParameterNames 1, SetParameterValues 2, GetParameterValues 3,
// AddObject 4, DeleteObject 5; -1 for any other name.
int f4MethodNumber(const std::string& method);
// The 0xF4 code of a method and parameter name; kNoOperation when either is
// unknown.
uint32_t f4OperationCode(const std::string& method, const std::string& parameterName);

class CZV2CompactOprParse {
public:
    CZV2CompactOprParse();

    // message: the 32-byte header followed by the extension; length: the
    // bytes there (the extension counts only as far as they reach).
    uint32_t getOperationCode(const uint8_t* message, size_t length) const;

    // Format word of a command: bits 31..24 the header position of the first
    // sub-byte, 23..16 that of the second (0xFF: none). False when the
    // command is not in the map.
    bool getFormat(uint8_t command, uint32_t& format) const;

private:
    std::map<uint8_t, uint32_t> m_formats;
};

}  // namespace DVRIP
}  // namespace Zolva
