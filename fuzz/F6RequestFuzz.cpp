// The 0xF6 request pieces as a hostile peer sends them: the input is a run
// of pieces, each a 32-byte header, a 16-bit little-endian length and that
// many extension bytes (the header's own length field is left as the input
// gives it). Each whole request is parsed and its JSON sent back through
// the reply header and the piece cutter. A crash, a sanitizer report, a
// large allocation or a hang is a finding.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "dvrip/src/f6/CmdsF6Process.h"
#include "dvrip/src/core/DvripHeader.h"
#include "fuzz/support/FuzzSupport.h"
#include "infra/utils/JsonRead.h"

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DVRIP::CF6Assembler assembler;
    size_t at = 0;
    while (at + DVRIP::kDvripHeaderSize + 2 <= size) {
        const uint8_t* header = data + at;
        at += DVRIP::kDvripHeaderSize;
        size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> request;
        if (assembler.feed(header, data + at, static_cast<uint32_t>(length), request) == DVRIP::CF6Assembler::whole) {
            uint32_t start = 0, json = 0, binary = 0;
            if (!DVRIP::CF6Assembler::layout(request, start, json, binary))
                __builtin_trap();  // a whole request always fits its bytes
            Json::Value message;
            if (Utils::jsonParse(std::string(reinterpret_cast<const char*>(request.data()) + start, json), message)) {
                const std::string text = Utils::jsonWriteCompact(message);
                uint8_t reply[DVRIP::kDvripHeaderSize];
                DVRIP::fillF6ReplyHeader(message, static_cast<uint32_t>(text.size()), binary, reply);
                auto pieces = DVRIP::buildF6ReplyPieces(reply, text, request.data() + start + json, binary);
                uint64_t total = 0;
                for (const auto& piece : pieces)
                    total += piece.size() - DVRIP::kDvripHeaderSize;
                if (total != text.size() + binary)
                    __builtin_trap();
            }
        }
        at += length;
    }
    return 0;
}
