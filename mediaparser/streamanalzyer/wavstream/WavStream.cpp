#include "mediaparser/streamanalzyer/wavstream/WavStream.h"


#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

namespace {

// The "fmt " chunk of a canonical WAV file: its size field lies at 16, and
// the format behind it ends at 36.
constexpr int kFormatAt = 16;
constexpr int kFormatLength = 20;
constexpr int kHeaderEnd = kFormatAt + kFormatLength;
// "data" and its size.
constexpr int kDataHeader = 8;
constexpr uint16_t kPcm = 1;
constexpr uint16_t kImaAdpcm = 17;

} // namespace

CWavStream::CWavStream() = default;
CWavStream::~CWavStream() = default;

int CWavStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    if (!m_headerParsed) {
        if (data->size() < kHeaderEnd)
            return data->consume(0);
        const uint8_t* h = data->getPointer(kFormatAt, kFormatLength);
        if (!h)
            return data->consume(0);
        m_header.chunkSize = readLE32(h);
        m_header.formatTag = readLE16(h + 4);
        m_header.channels = readLE16(h + 6);
        m_header.samplesPerSec = readLE32(h + 8);
        m_header.avgBytesPerSec = readLE32(h + 12);
        m_header.blockAlign = readLE16(h + 16);
        m_header.bitsPerSample = readLE16(h + 18);
        // An ADPCM block of 0 bytes would make empty frames without end.
        if (m_header.formatTag == kImaAdpcm && m_header.blockAlign != 0)
            m_frameSize = m_header.blockAlign;
        m_headerParsed = true;
    }
    if (!m_dataFound) {
        const int size = data->size();
        int d = -1;
        for (int i = 0; i + 4 <= size; ++i) {
            if (data->byteAt(i) == 'd' && data->byteAt(i + 1) == 'a' && data->byteAt(i + 2) == 't' &&
                data->byteAt(i + 3) == 'a') {
                d = i;
                break;
            }
        }
        // The format is read: only the bytes that may begin the id are kept.
        if (d < 0)
            return data->consume(size > 3 ? size - 3 : 0);
        // The size field is still to come: the id is kept with it.
        if (size - d < kDataHeader)
            return data->consume(d);
        const uint8_t* sizeField = data->getPointer(d + 4, 4);
        if (!sizeField)
            return data->consume(d);
        m_dataSize = readLE32(sizeField);
        m_dataStart = d + kDataHeader;
        m_dataFound = true;
    }
    return walkFrames(data, sink);
}

int CWavStream::walkFrames(CLogicData* data, IFrameCallBack* sink)
{
    const int size = data->size();
    int p = m_firstPass ? m_dataStart : 0;
    m_firstPass = false;
    for (;;) {
        const uint32_t left = m_dataSize - m_consumed;
        const int n = left < uint32_t(m_frameSize) ? int(left) : m_frameSize;
        // The data chunk is used up: nothing that follows is kept.
        if (n == 0)
            return data->consume(size);
        if (size - p < n)
            return data->consume(p);
        uint8_t* frame = data->getPointer(p, n);
        if (!frame)
            return data->consume(p);
        SP_FRAME_INFO info{};
        info.frametype = 2;
        info.streamtype = 17;
        if (m_header.formatTag == kPcm)
            info.encodetype = 16;
        else if (m_header.formatTag == kImaAdpcm)
            info.encodetype = 9;
        info.channels = m_header.channels;
        info.samplespersec = int32_t(m_header.samplesPerSec);
        info.bitspersample = m_header.bitsPerSample == 8 || m_header.bitsPerSample == 16 ? m_header.bitsPerSample : 16;
        info.frameptr = frame;
        info.bodyptr = frame;
        info.framedatalen = n;
        info.framebodylen = n;
        info.frameseq = ++m_counter;
        m_consumed += uint32_t(n);
        data->markFrame(p, p);
        sink->OnFrame(&info, nullptr);
        p += n;
        if (p >= size)
            return data->consume(size);
    }
}

} // namespace StreamParser
} // namespace Zolva
