// CTalkLinkBuffer: cuts the byte stream of a dynamic talk link into its
// messages: a 32-byte header whose byte 0 is 0x1D (audio) or 0xA1
// (keep-alive) and whose bytes 4..7 give the length that follows. Bytes
// before a message's first byte are skipped; a message of more than 4096
// bytes empties the buffer; bytes that would overfill the buffer are
// dropped. The length is added up in 64 bits, so no length field wraps
// into a short message.
//
// Used by one thread (the link's reader).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace DVRIP {

class CTalkLinkBuffer {
public:
    static constexpr size_t capacity = 10240;
    static constexpr uint64_t maxMessage = 4096;

    // Receives each whole message (header and payload).
    class ISink {
    public:
        virtual void onLinkMessage(const uint8_t* message, uint32_t length) = 0;

    protected:
        ~ISink() = default;
    };

    // Appends the bytes (or drops them when they do not fit) and hands out
    // every whole message; keeps an unfinished one for the next call.
    void feed(const uint8_t* data, size_t length, ISink& sink);
    size_t buffered() const { return m_end - m_start; }

private:
    uint8_t m_buffer[capacity] = {};
    size_t m_start = 0;
    size_t m_end = 0;
};

}  // namespace DVRIP
}  // namespace Zolva
