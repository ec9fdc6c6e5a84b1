#include "mediaparser/streamanalzyer/company/LiyuanStream.h"

#include <cstring>
#include <new>

#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kHeaderWord = 0x4E574A4B; // "NWJK"
constexpr uint32_t kTailWord = 0x6E776A6B;   // "nwjk"
constexpr int kFrameOverhead = 20;
constexpr int kParameterSetSize = 16;

bool isStartCode4(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1;
}

bool isAllOnes(const uint8_t* p)
{
    return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF;
}

} // namespace

int gatherLiyuanNals(const uint8_t* d, int n, SPGrowBuffer* out)
{
    if (!d || !out)
        return -1;
    int64_t i = 0;
    while (i < int64_t(n) - 5) {
        const uint8_t* q = d + i;
        if (!isStartCode4(q)) {
            ++i;
            continue;
        }
        const int type = q[4] & 0x1F;
        int64_t m = 0;
        if (type == 7) {
            // The vendor's parameter set is taken as exactly 16 bytes.
            m = kParameterSetSize;
        } else if (type == 8 || ((type == 1 || type == 5) && q[5] > 0x80)) {
            if (i < 4)
                break; // the length would lie in front of the data
            m = q[-4] | (q[-3] << 8);
        } else if (type == 1 || type == 5) {
            if (i < 3)
                break;
            m = (q[-3] | (q[-2] << 8)) + 1;
        } else {
            ++i;
            continue;
        }
        // A unit that does not fit, or a length that would not advance,
        // leaves nothing trustworthy behind it in this payload.
        if (m <= 0 || i + m > n)
            break;
        if (out->append(q, int(m), false) != kSPOk)
            break;
        i += m;
    }
    return 0;
}

CLiyuanStream::CLiyuanStream() = default;
CLiyuanStream::~CLiyuanStream() = default;

bool CLiyuanStream::IsFrameHeader(uint32_t window)
{
    return window == kHeaderWord;
}

bool CLiyuanStream::isFrameTail(uint32_t window) const
{
    return window == kTailWord;
}

int32_t CLiyuanStream::limitRate(int32_t rate) const
{
    if (rate > 50) {
        SP_LOG(3, "frame rate is more than 50, modify to 25.\n");
        return 25;
    }
    return rate;
}

int CLiyuanStream::restart(CLogicData* data)
{
    m_scanIndex = 0;
    m_frameStart = 0;
    m_inFrame = false;
    const int size = data->size();
    return data->consume(size > 0 ? size - 1 : 0);
}

int CLiyuanStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return 16;
    m_frameCallBack = sink;
    m_copies.clear();
    const int size = data->size();
    if (size > kMaxBuffered) {
        SP_LOG(2, "logicData's size is more than 4MB, clear!\n");
        return restart(data);
    }
    if (m_scanIndex > size) {
        SP_LOG(2, "nIndex is more than LogicData's size, something wrong in code!\n");
        return restart(data);
    }
    int i = m_scanIndex;
    uint32_t window = 0xFFFFFFFFu;
    while (i < size) {
        window = (window << 8) | data->byteAt(i);
        if (IsFrameHeader(window)) {
            m_inFrame = true;
            m_frameStart = i - 3;
            const uint8_t* h = data->getPointer(m_frameStart, kHeaderSize);
            if (h) {
                // 64 bits: a huge length must not wrap to a position in
                // front of the frame.
                const int64_t end = int64_t(m_frameStart) + readLE32(h + 4) + kHeaderSize;
                if (end + 4 > size) {
                    i = m_frameStart;
                    break;
                }
                uint32_t tail = 0;
                const uint8_t* t = data->getPointer(int(end), 4);
                if (t)
                    tail = readBE32(t);
                if (isFrameTail(tail))
                    i = int(end) - 1;
            }
            window = 0xFFFFFFFFu;
        } else if (isFrameTail(window) && m_inFrame) {
            m_frameEnd = i + 1;
            SP_FRAME_INFO info{};
            info.framedatalen = m_frameEnd - m_frameStart;
            if (BuildFrame(data, m_frameStart, &info, nullptr)) {
                data->markFrame(m_frameStart + kHeaderSize, m_frameStart);
                DeliverFrame(&info, nullptr);
            }
            m_frameStart = m_frameEnd;
            m_inFrame = false;
            window = 0xFFFFFFFFu;
        }
        ++i;
    }
    const int r = data->consume(m_frameStart);
    const int rest = i - m_frameStart;
    m_scanIndex = rest >= 4 ? rest - 3 : 0;
    m_frameStart = 0;
    return r;
}

bool CLiyuanStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const int frameLen = info->framedatalen;
    if (int64_t(pos) + frameLen > data->size())
        return false;
    if (frameLen < kFrameOverhead) {
        SP_LOG(2, "the FRAME is too SMALL! actual(%d), should more than %d!\n", frameLen, kFrameOverhead);
        return false;
    }
    const uint8_t* h = data->getPointer(pos, kHeaderSize);
    if (!h)
        return false;
    const uint32_t declared = readLE32(h + 4);
    int bodyLen = int(declared);
    if (int64_t(declared) + kFrameOverhead > frameLen) {
        bodyLen = frameLen - kFrameOverhead;
        info->valid = 2;
        SP_LOG(3, "value(%d) of length filed is not same as the actual dataLen(%d)\n", int(declared),
               frameLen - kFrameOverhead);
    }
    uint8_t* frame = data->getPointer(pos, frameLen);
    if (!frame)
        return false;
    info->frameptr = frame;
    info->bodyptr = frame + kHeaderSize;
    info->framebodylen = bodyLen;
    info->streamtype = 147;
    const uint8_t kind = h[11];
    const uint8_t byte9 = h[9];
    const uint32_t word12 = readLE32(h + 12);
    switch (kind) {
    case 0x40: {
        info->frametype = 1;
        info->encodetype = kEncodeH264;
        m_conversion.reset();
        if (m_conversion.append(frame, frameLen, false) != kSPOk)
            return false;
        if (!ParseN264_New(info->bodyptr, bodyLen, m_conversion))
            return false;
        uint8_t* copy = m_copies.pushCopy(m_conversion.data(), m_conversion.size());
        if (!copy)
            return false;
        info->frameptr = copy;
        info->bodyptr = copy + frameLen;
        info->framebodylen = m_conversion.size() - frameLen;
        if (!m_esParser)
            m_esParser.reset(new (std::nothrow) CH264ESParser());
        if (m_esParser) {
            m_esParser->ParseFrame(info->bodyptr, info->framebodylen, *info);
            info->deinterlace = 2;
            if (word12 > 50) {
                info->rate = byte9;
                info->frameseq = int32_t(word12);
            } else {
                info->rate = int32_t(word12);
                if (byte9 == 0)
                    m_sequenceHigh += 256;
                info->frameseq = int32_t(byte9 + m_sequenceHigh);
            }
            fillFrameInfo(info);
        }
        info->rate = limitRate(info->rate);
        break;
    }
    case 0x62: {
        info->frametype = 1;
        info->encodetype = kEncodeH264;
        if (!m_esParser)
            m_esParser.reset(new (std::nothrow) CH264ESParser());
        if (!m_esParser)
            break;
        m_gathered.append(info->bodyptr, bodyLen, false);
        if (m_gathered.size() > 0 && m_esParser->HasPicture(m_gathered.data(), m_gathered.size())) {
            // As with kind 0x40 the copy holds the vendor frame, then the
            // body, so the body lies behind the frame in one block.
            uint8_t* copy = m_copies.pushBlock(frameLen + m_gathered.size());
            if (copy) {
                memcpy(copy, frame, size_t(frameLen));
                memcpy(copy + frameLen, m_gathered.data(), size_t(m_gathered.size()));
                info->frameptr = copy;
                info->bodyptr = copy + frameLen;
                info->framebodylen = m_gathered.size();
                m_esParser->ParseFrame(info->bodyptr, info->framebodylen, *info);
                info->deinterlace = 2;
                info->rate = limitRate(byte9);
                info->frameseq = int32_t(word12);
                fillFrameInfo(info);
            } else {
                info->valid = 11;
            }
            m_gathered.reset();
        } else {
            info->valid = 11;
            if (m_gathered.size() > kMaxBuffered) {
                SP_LOG(3, "m_pBuffer62's size is more than 4MB, Clear!\n");
                m_gathered.reset();
            }
        }
        break;
    }
    case 0x10:
        info->frametype = 1;
        info->encodetype = kEncodeMPEG4;
        if (!m_esParser)
            m_esParser.reset(new (std::nothrow) CMPEG4ESParser());
        if (m_esParser) {
            m_esParser->ParseFrame(info->bodyptr, bodyLen, *info);
            info->deinterlace = 2;
            info->framesubtype = m_esParser->GetFrameType(info->bodyptr, bodyLen);
            info->rate = limitRate(byte9);
            info->frameseq = int32_t(word12);
            fillFrameInfo(info);
        }
        break;
    case 0x51:
    case 0x52:
        info->frametype = 1;
        info->encodetype = 0;
        info->deinterlace = 2;
        info->framebodylen = frameLen - kFrameOverhead;
        info->bodyptr = frame + kHeaderSize;
        info->rate = limitRate(byte9);
        info->frameseq = int32_t(word12);
        break;
    default:
        return false;
    }
    return true;
}

void CLiyuanStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!info || info->valid == 11 || info->valid == 2)
        return;
    if (m_frameCallBack)
        m_frameCallBack->OnFrame(info, nullptr);
}

bool CLiyuanStream::ParseN264_New(const uint8_t* p, int n, SPGrowBuffer& out)
{
    if (!p || n < 0)
        return false;
    // Every candidate offset with four bytes behind it: a short payload
    // (a small P picture) is as convertible as a long one. The probes
    // further in look only at bytes that are there.
    auto startCodeAt = [&](int64_t k) { return k + 4 <= n && isStartCode4(p + k); };
    for (int64_t i = 0; i + 4 <= n; ++i) {
        const uint8_t* t = p + i;
        if (isAllOnes(t)) {
            if (startCodeAt(i + 12))
                return ParseN264_1(t, int(n - i), out);
            return ParseN264_2(t, int(n - i), out);
        }
        if (isStartCode4(t)) {
            // The vendor puts 1, 2 or 8 bytes in front of the first unit;
            // never reach in front of the payload for them.
            const int64_t back = startCodeAt(i + 7) ? 1 : startCodeAt(i + 6) ? 2 : 8;
            const int64_t from = i >= back ? i - back : 0;
            return ParseN264_1(p + from, int(n - from), out);
        }
    }
    SP_LOG(3, "this format is not support!\n");
    return false;
}

bool CLiyuanStream::ParseN264_1(const uint8_t* d, int n, SPGrowBuffer& out)
{
    if (!d || n < 4)
        return false;
    const int w = isAllOnes(d) ? 4 : 2;
    int64_t a = 2 * w;
    while (a < int64_t(n) - 5) {
        if (!(d[a] == 0 && d[a + 1] == 0 && d[a + 2] == 1)) {
            ++a;
            continue;
        }
        const int type = d[a + 3] & 0x1F;
        int64_t b = 0;
        if (type == 7 || type == 8)
            b = a - 1;
        else if (type == 1 || type == 5)
            b = d[a + 4] >= 0x80 ? a - 1 : a;
        else {
            ++a;
            continue;
        }
        // The length sits in the four bytes in front of the unit: a unit
        // that starts less than four bytes into the data has none.
        if (b < 4) {
            ++a;
            continue;
        }
        int64_t c = w == 4 ? int64_t(readLE32(d + b - 4)) : int64_t(readLE16(d + b - 4));
        if (b + c > n) {
            SP_LOG(3, "all nals's size(%d) is more than the frame's size(%d)!\n", int(b + c), n);
            c = n - b;
        }
        if (c == 0) {
            SP_LOG(3, "the NAL size is 0! LengthField's size is %d\n", w);
            ++a;
            continue;
        }
        if (out.append(d + b, int(c), false) != kSPOk)
            return false;
        a = a + c + 1;
    }
    return true;
}

bool CLiyuanStream::ParseN264_2(const uint8_t* d, int n, SPGrowBuffer& out)
{
    static const uint8_t kStartCode[4] = {0, 0, 0, 1};
    if (!d || n < 8)
        return false;
    uint32_t count = readLE32(d + 4);
    int64_t pos = 8;
    while (count > 0 && pos + 4 < n) {
        --count;
        if (out.append(kStartCode, 4, false) != kSPOk)
            return false;
        int64_t c = readLE32(d + pos);
        pos += 4;
        if (pos + c > n)
            c = n - pos;
        if (c == 0) {
            SP_LOG(2, "NAL size is 0!\n");
            return false;
        }
        if (out.append(d + pos, int(c), false) != kSPOk)
            return false;
        pos += c;
        pos = (pos + 3) & ~int64_t(3);
    }
    return true;
}

} // namespace StreamParser
} // namespace Zolva
