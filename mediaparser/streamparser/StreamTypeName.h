// The stream-type names of the parser components and the public error codes
// of the parsing library.
#pragma once

#include <cstdint>
#include <string>

namespace Zolva {
namespace StreamParser {

// Public codes set as the thread's last error by the parser front ends.
enum ParserError : uint32_t {
    kParserOk = 0,
    kParserInvalidHandle = 1,
    kParserUnsupportedStream = 2,
    kParserThreadError = 3,
    kParserBadParameter = 4,
    kParserFileOpen = 5,
    kParserFileRead = 6,
    kParserBadFormat = 7,
    kParserBufferOverflow = 8,
    kParserNoMemory = 9,
    kParserNoFrame = 10,
};

// Record stream type of a name, matched exactly; 0 for "UNKNOWN" and for
// every name not in the table.
int32_t streamTypeFromName(const std::string& name);
// Public code of an internal result code of the library.
uint32_t mapErrorCode(int internal);
// Registers the texts of the public codes 0 to 9.
void registerParserErrors();

} // namespace StreamParser
} // namespace Zolva
