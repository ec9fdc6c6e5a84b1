#include "mediaparser/streamanalzyer/company/HikPrivateStream.h"

#include <cstring>

#include "mediaparser/streamanalzyer/HikPrivateCheck.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kNewHeader = fourcc("IMKH");
constexpr uint32_t kOldHeader = fourcc("4HKH");
constexpr uint32_t kOldHeader2 = fourcc("4MSH");

bool isVideoType(uint16_t t) { return t >= 0x1003 && t <= 0x1005; }
bool isAudioType(uint16_t t) { return t == 0x1001 || t == 0x1002; }

int32_t videoCoding(uint16_t coding)
{
    switch (coding) {
    case 2: return 9;
    case 3: return 1;
    case 4: return 3;
    default: return 129;
    }
}

} // namespace

void CHikPrivateStream::setAudioCoding(uint16_t coding)
{
    switch (coding) {
    case 0x1000:
    case 0x1001: m_audioEncodeType = 13; break;
    case 0x1002:
    case 0x7290: m_audioEncodeType = 8; break;
    case 0x1011: m_audioEncodeType = 34; m_bitRate = 16000; break;
    case 0x1012: m_audioEncodeType = 34; m_bitRate = 24000; break;
    case 0x1013: m_audioEncodeType = 34; m_bitRate = 32000; break;
    case 0x2000: m_audioEncodeType = 33; break;
    case 0x3000: m_audioEncodeType = 15; break;
    case 0x7110: m_audioEncodeType = 22; break;
    case 0x7111: m_audioEncodeType = 14; break;
    case 0x7231: m_audioEncodeType = 25; break;
    default: m_audioEncodeType = 0; break;
    }
}

void CHikPrivateStream::readFileHeader(const uint8_t* h)
{
    if (readBE32(h) == kNewHeader) {
        m_videoEncodeType = videoCoding(readLE16(h + 10));
        m_bitRate = readLE32(h + 20);
        setAudioCoding(readLE16(h + 12));
        m_channels = h[14];
        m_bitsPerSample = h[15];
        m_samplesPerSecond = int32_t(readLE32(h + 16));
    } else {
        memcpy(m_oldHeader, h, kFileHeaderSize);
        setAudioCoding(readLE16(h + 32));
        m_channels = int32_t(readLE16(h + 20)) - 0x1000;
        m_bitsPerSample = readLE16(h + 22);
        m_samplesPerSecond = int32_t(readLE32(h + 24));
    }
}

bool CHikPrivateStream::isGroupHeader(const uint8_t* group, int32_t* width, int32_t* height) const
{
    return hikGroupHeaderCheck(group, width, height, m_oldHeader);
}

bool CHikPrivateStream::isBlockHeader(const uint8_t* block) const
{
    return hikBlockHeaderCheck(block, m_width, m_height);
}

int CHikPrivateStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    return walk(data, sink, false);
}

int CHikPrivateStream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    static const uint8_t kNoBytes = 0;
    if (!data || !sink)
        return kSPBadParam;
    // What the last pass kept becomes the window of this one.
    if (data->setInput(&kNoBytes, 0) != kSPOk)
        return kSPOk;
    return walk(data, sink, true);
}

int CHikPrivateStream::walk(CLogicData* d, IFrameCallBack* sink, bool atEnd)
{
    if (!d || !sink)
        return kSPBadParam;
    m_frameCallBack = sink;
    BeginParse();
    const int size = d->size();
    int kept = 0;
    int i = 0;
    uint32_t window = 0xFFFFFFFFu;
    // Nothing of a delivered group is looked at again.
    auto finish = [&](int keepFrom) {
        EndParse();
        return d->consume(keepFrom < kept ? kept : keepFrom);
    };
    while (i < size) {
        window = (window << 8) | d->byteAt(i);
        int g = i;
        if (window == kNewHeader || window == kOldHeader || window == kOldHeader2) {
            const int start = i - 3;
            const uint8_t* h = d->getPointer(start, kFileHeaderSize);
            if (!h)
                return finish(start);
            readFileHeader(h);
            g = start + kFileHeaderSize;
        }
        const uint8_t* gh = d->getPointer(g, kGroupHeaderSize);
        if (!gh)
            return finish(atEnd ? size : g - 3);
        int32_t width = m_width;
        int32_t height = m_height;
        if (!isGroupHeader(gh, &width, &height)) {
            if (g != i) {
                i = g;
                window = 0xFFFFFFFFu;
            } else {
                ++i;
            }
            continue;
        }
        memcpy(m_group, gh, kGroupHeaderSize);
        m_width = width;
        m_height = height;
        const uint32_t count = readLE32(m_group + 16) - 0x1000u;
        // Presence: every block of the group must be there before any is
        // delivered.
        int64_t p = int64_t(g) + kGroupHeaderSize;
        uint32_t k = 0;
        if (d->baseOffset() + g == m_presenceGroup && d->clearCount() == m_presenceClears &&
            m_presenceAt - d->baseOffset() >= p) {
            p = m_presenceAt - d->baseOffset();
            k = m_presenceCount;
        }
        bool present = true;
        while (k < count) {
            const uint8_t* b = d->getPointer(int(p), kBlockHeaderSize);
            if (!b) {
                present = false;
                break;
            }
            if (!isBlockHeader(b)) {
                ++p;
                continue;
            }
            const int64_t length = readLE32(b + 16);
            const int64_t need = atEnd ? p + kBlockHeaderSize + length : p + length + kGroupHeaderSize;
            if (need > size) {
                present = false;
                break;
            }
            p += kBlockHeaderSize + length;
            ++k;
        }
        if (!present) {
            m_presenceGroup = d->baseOffset() + g;
            m_presenceAt = d->baseOffset() + p;
            m_presenceCount = k;
            m_presenceClears = d->clearCount();
            // A group that cannot complete within what a reader keeps
            // pending is damage: look for the next one behind its start.
            if (atEnd || size - g > m_maxPendingFrame) {
                i = g + 1;
                window = 0xFFFFFFFFu;
                continue;
            }
            return finish(g);
        }
        int64_t pos = int64_t(g) + kGroupHeaderSize;
        for (uint32_t k = 0; k < count;) {
            const uint8_t* b = d->getPointer(int(pos), atEnd ? kBlockHeaderSize : kGroupHeaderSize);
            if (!b)
                break;
            if (d->getPointer(int(pos), kGroupHeaderSize) && isGroupHeader(b, nullptr, nullptr))
                break;
            if (!isBlockHeader(b)) {
                ++pos;
                continue;
            }
            const uint16_t type = readLE16(b);
            const int64_t frameLen = kBlockHeaderSize + int64_t(readLE32(b + 16));
            if (isVideoType(type) || isAudioType(type)) {
                SP_FRAME_INFO info{};
                if (BuildFrame(d, int(pos), &info, nullptr)) {
                    d->markFrame(int(pos + (info.bodyptr - info.frameptr)), int(pos));
                    DeliverFrame(&info, nullptr);
                }
            }
            pos += frameLen;
            ++k;
        }
        kept = int(pos);
        i = kept;
        window = 0xFFFFFFFFu;
    }
    return finish(atEnd ? size : kept - 3);
}

bool CHikPrivateStream::BuildFrame(CLogicData* d, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* b = d->getPointer(pos, kBlockHeaderSize);
    if (!b)
        return false;
    const uint16_t type = readLE16(b);
    const uint32_t length = readLE32(b + 16);
    uint8_t* frame = d->getPointer(pos, int(kBlockHeaderSize + length));
    if (!frame)
        return false;
    info->streamtype = 144;
    info->width = m_width;
    info->height = m_height;
    info->rate = int32_t(readLE32(m_group + 28) - 0x1000u);
    setFrameCalendar(*info, unpackDateTime(readLE32(m_group + 44)));
    info->deinterlace = (readLE32(b + 8) & 0x20) ? 0 : 2;
    if (isVideoType(type)) {
        info->frametype = 1;
        info->framesubtype = type - 0x1003;
    } else if (isAudioType(type)) {
        info->frametype = 2;
    } else {
        return false;
    }
    info->framedatalen = int32_t(length) + kBlockHeaderSize;
    info->frameptr = frame;
    info->bodyptr = frame + kBlockHeaderSize;
    info->framebodylen = int32_t(length);
    if (info->frametype == 2) {
        info->encodetype = m_audioEncodeType;
        info->frameseq = nextCounterValue2();
        info->samplespersec = m_samplesPerSecond;
        info->bitspersample = m_bitsPerSample;
        info->channels = m_channels;
        info->bitspersec = m_bitRate;
    } else {
        info->encodetype = m_videoEncodeType;
        info->frameseq = nextCounterValue();
        const uint8_t* body = info->bodyptr;
        if (!(length >= 4 && body[0] == 0 && body[1] == 0 && body[2] == 0 && body[3] == 1)) {
            info->bodyptr = frame;
            info->framebodylen = info->framedatalen;
        }
    }
    return true;
}

void CHikPrivateStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (info && m_frameCallBack)
        m_frameCallBack->OnFrame(info, nullptr);
}

int CHikPrivateStream::parseBlock(const void* marker, SP_FRAME_INFO* info)
{
    if (!marker || !info || !info->frameptr || info->framedatalen <= 47)
        return kSPBadParam;
    uint8_t* p = info->frameptr;
    int left = info->framedatalen;
    int32_t width = m_width;
    int32_t height = m_height;
    if (isGroupHeader(p, &width, &height)) {
        memcpy(m_group, p, kGroupHeaderSize);
        m_width = width;
        m_height = height;
        p += kGroupHeaderSize;
        left -= kGroupHeaderSize;
    }
    if (left <= 19 || !isBlockHeader(p))
        return kSPBadParam;
    const uint16_t type = readLE16(p);
    if (!isVideoType(type))
        return kSPBadParam;
    info->frametype = 1;
    info->framesubtype = type - 0x1003;
    info->bodyptr = p;
    info->framebodylen = left;
    info->width = m_width;
    info->height = m_height;
    info->rate = int32_t(readLE32(m_group + 28) - 0x1000u);
    info->deinterlace = (readLE32(p + 8) & 0x20) ? 0 : 2;
    info->encodetype = 129;
    info->frameseq = nextCounterValue();
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
