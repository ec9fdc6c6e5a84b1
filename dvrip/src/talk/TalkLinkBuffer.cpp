#include "dvrip/src/talk/TalkLinkBuffer.h"

#include <cstring>

#include "dvrip/src/core/DvripHeader.h"

namespace Zolva {
namespace DVRIP {

namespace {

bool startsMessage(uint8_t byte)
{
    return byte == 0x1D || byte == 0xA1;
}

}  // namespace

void CTalkLinkBuffer::feed(const uint8_t* data, size_t length, ISink& sink)
{
    // One byte of the buffer always stays free.
    if (buffered() + length > capacity - 1)
        return;
    if (m_end + length > capacity) {
        std::memmove(m_buffer, m_buffer + m_start, buffered());
        m_end -= m_start;
        m_start = 0;
    }
    std::memcpy(m_buffer + m_end, data, length);
    m_end += length;

    while (m_start < m_end) {
        while (m_start < m_end && !startsMessage(m_buffer[m_start]))
            ++m_start;
        if (m_end - m_start < kDvripHeaderSize)
            break;
        const uint64_t extent = kDvripHeaderSize + static_cast<uint64_t>(readLE32(m_buffer + m_start + kHdrExtLen));
        if (extent > maxMessage) {
            m_start = m_end = 0;
            return;
        }
        if (m_end - m_start < extent)
            break;
        const size_t at = m_start;
        m_start += static_cast<size_t>(extent);
        sink.onLinkMessage(m_buffer + at, static_cast<uint32_t>(extent));
    }
    // What is left is the start of one message (at most 4096 bytes, as the
    // length test above keeps it) or nothing: move it to the front.
    const size_t rest = buffered();
    if (rest == 0 || rest > maxMessage || !startsMessage(m_buffer[m_start])) {
        m_start = m_end = 0;
        return;
    }
    std::memmove(m_buffer, m_buffer + m_start, rest);
    m_start = 0;
    m_end = rest;
}

}  // namespace DVRIP
}  // namespace Zolva
