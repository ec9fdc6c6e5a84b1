// The byte stream of a dynamic talk link as a hostile client sends it, cut
// at the points the input chooses: every message handed out must be a
// whole 0x1D or 0xA1 message of at most 4096 bytes, and the buffer never
// holds more than it can.
#include <algorithm>
#include <cstdlib>

#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/talk/TalkLinkBuffer.h"
#include "fuzz/support/FuzzSupport.h"

using namespace Zolva::DVRIP;

namespace {

struct Checker : CTalkLinkBuffer::ISink {
    void onLinkMessage(const uint8_t* m, uint32_t length) override
    {
        if (length < kDvripHeaderSize || length > CTalkLinkBuffer::maxMessage ||
            length != kDvripHeaderSize + static_cast<uint64_t>(hdrExtLen(m)) || (m[0] != 0x1D && m[0] != 0xA1))
            std::abort();
        // Every byte of it is readable.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < length; ++i)
            sum = static_cast<uint8_t>(sum + m[i]);
        (void)sum;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VlFuzz::ByteReader in{data, size};
    // The first byte chooses the piece size.
    const size_t piece = static_cast<size_t>(in.byte()) * 61 + 1;
    CTalkLinkBuffer buffer;
    Checker checker;
    while (in.at < size) {
        const size_t n = std::min(piece, size - in.at);
        buffer.feed(data + in.at, n, checker);
        in.at += n;
        if (buffer.buffered() >= CTalkLinkBuffer::capacity)
            std::abort();
    }
    return 0;
}
