#include "mediaparser/streamanalzyer/company/FixedHeaderStreams.h"

#include <cstring>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

namespace {

int32_t readLE32s(const uint8_t* p)
{
    return int32_t(readLE32(p));
}

// Bytes a TDWY video or audio frame waits for behind itself.
constexpr int kTdwyHold = 4;

} // namespace

// SANLI: 32-byte header, payload length at 4, kind at 15 (1 video).
bool CSanliStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, 32);
    if (!h)
        return false;
    const int placed = placeFrame(data, pos, int64_t(readLE32(h + 4)) + 32, 32, h[15] == 1, info);
    if (placed <= 0)
        return placed == 0;
    numberVideo(info);
    finishVideo(info);
    return true;
}

// DVR: 16-byte header, payload length at 4; every frame is video.
bool CDvrStream::IsFrameHeader(uint32_t window)
{
    return window == 0x10000902u || window == 0x90000902u;
}

bool CDvrStream::IsHeaderWord(uint32_t window)
{
    return IsFrameHeader(window) || window == 0x11000902u || window == 0x11100902u;
}

bool CDvrStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, 16);
    if (!h)
        return false;
    const int placed = placeFrame(data, pos, int64_t(readLE32(h + 4)) + 16, 16, true, info);
    if (placed <= 0)
        return placed == 0;
    numberVideo(info);
    finishVideo(info);
    return true;
}

void CDvrStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    CStreamParseBase::DeliverFrame(info, nullptr);
}

void CDvrStream::SetFrameLength(int framePos, uint32_t, int endIndex, SP_FRAME_INFO* info)
{
    info->framedatalen = endIndex - framePos - 3;
    info->framebodylen = info->framedatalen > 16 ? info->framedatalen - 16 : 0;
}

// PU8000: 24-byte header; the word at 4 is always 1, the payload length at
// 16, the kind at 21.
bool CPu8000Stream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, 24);
    if (!h)
        return false;
    const int placed = placeFrame(data, pos, int64_t(readLE32(h + 16)) + 24, 24, readLE32(h + 4) == 1, info, 8);
    if (placed <= 0)
        return placed == 0;
    const uint8_t kind = h[21];
    if (kind == 5 || kind == 23 || kind == 8) {
        numberVideo(info);
        finishVideo(info);
    } else if (kind == 0) {
        info->frametype = 2;
    }
    return true;
}

void CPu8000Stream::CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, 24);
    if (!h || readLE32(h) != 1 || readLE32(h + 4) != 1)
        invalidate(info, 8);
}

// LVFF: "00dc" chunks: size S at 4 counts from byte 8, timestamp at 8,
// frame rate at 14.
bool CLvffStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, 16);
    if (!h)
        return false;
    const int placed = placeFrame(data, pos, int64_t(readLE32s(h + 4)) + 8, 16, true, info);
    if (placed <= 0)
        return placed == 0;
    info->timestamp = readLE32s(h + 8);
    numberVideo(info);
    info->rate = readLE16(h + 14);
    finishVideo(info);
    return true;
}

// TDWY: three markers; video and audio frames are held until the four
// bytes behind them are there (or the input ends), so their next-header
// check always has bytes to look at. Video frames carry their own sequence
// number.
int CTdwyStream::kindOf(uint32_t window)
{
    switch (window) {
    case 0x00000002u:
        return 1;
    case 0x0001A000u:
        return 2;
    case 0x00011600u:
        return 3;
    default:
        return 0;
    }
}

bool CTdwyStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, 32);
    if (!h)
        return false;
    const int kind = kindOf(readBE32(h));
    if (kind == 1) {
        const int placed = placeFrame(data, pos, int64_t(readLE32(h + 20)) + 32, 32, true, info, 4, kTdwyHold);
        if (placed <= 0)
            return placed == 0;
        info->frametype = 1;
        info->frameseq = readLE32s(h + 12);
        info->timestamp = readLE32s(h + 16);
        describeVideo(info->bodyptr, info->framebodylen, info);
        finishVideo(info);
        return true;
    }
    if (kind == 2) {
        if (placeFrame(data, pos, 324, 4, true, info, 4, kTdwyHold) < 0)
            return false;
        info->frametype = 2;
        info->encodetype = 14;
        info->samplespersec = 8000;
        info->bitspersample = 16;
        info->channels = 1;
        return true;
    }
    if (!completeFrame(data, pos, 48))
        return false;
    info->framedatalen = 48;
    info->framebodylen = 44;
    return true;
}

// HENGYI: an optional 19-byte file header (frame rate, audio rate), then
// frames with a 22-byte header: kind at 4, length N at 14 counting from
// byte 18.
int CHengYiStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    if (m_started)
        return CStreamParseBase::ParseData(data, sink);
    const int size = data->size();
    uint32_t window = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        window = (window << 8) | data->byteAt(i);
        if (i < 3)
            continue;
        const int at = i - 3;
        if (window == 0x000001C6u) {
            const uint8_t* h = data->getPointer(at, kFileHeaderSize);
            if (!h)
                return data->consume(at);
            std::memcpy(m_fileHeader, h, kFileHeaderSize);
            m_started = true;
            return ParseFrom(data, sink, at + kFileHeaderSize);
        }
        if (IsFrameHeader(window)) {
            m_started = true;
            return ParseFrom(data, sink, at);
        }
    }
    return data->consume(size > 3 ? size - 3 : 0);
}

bool CHengYiStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, 22);
    if (!h)
        return false;
    const uint8_t kind = h[4];
    const int placed =
        placeFrame(data, pos, int64_t(readLE32(h + 14)) + 18, 22, kind == 1 || kind == 2 || kind == 8, info);
    if (placed <= 0)
        return placed == 0;
    if (kind == 8) {
        info->frametype = 2;
        info->samplespersec = readLE16(m_fileHeader + 12);
        info->channels = 1;
        info->bitspersample = 16;
        info->frameseq = nextCounterValue2();
        return true;
    }
    numberVideo(info);
    const int rate = readLE16(m_fileHeader + 10);
    if (rate != 0)
        info->rate = rate;
    finishVideo(info);
    return true;
}

// HUANGHE: 44-byte header; size S at 4 counts from byte 12; picture size,
// frame rate and timestamp in the header.
bool CHuangHeStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    const uint8_t* h = data->getPointer(pos, 44);
    if (!h)
        return false;
    const int placed = placeFrame(data, pos, int64_t(readLE32s(h + 4)) + 12, 44, true, info);
    if (placed <= 0)
        return placed == 0;
    info->timestamp = readLE32s(h + 36);
    numberVideo(info);
    info->rate = readLE16(h + 28);
    info->height = readLE16(h + 24);
    info->width = readLE16(h + 22);
    finishVideo(info);
    return true;
}

// LANGCHI: 28-byte header (kind at 12, video length at 20, audio length at
// 24), optionally followed by a 60-byte extension that names the codec and
// the picture size; the payload is the frame's last bytes.
bool CLangChiStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    // The extension is looked at before the frame's length is known; at the
    // end of input a short last frame need not reach that far.
    const uint8_t* h = data->getPointer(pos, 88);
    const bool full = h != nullptr;
    if (!h && m_atEnd)
        h = data->getPointer(pos, 28);
    if (!h)
        return false;
    const bool audio = readLE32(h + 12) == 16;
    const int64_t payload = audio ? readLE32(h + 24) : readLE32(h + 20);
    const bool extended = !audio && full && std::memcmp(h + 28, "LAUNCHDIGITAL", 13) == 0;
    const int headerSize = extended ? 88 : 28;
    const int placed = placeFrame(data, pos, payload + headerSize, headerSize, true, info);
    if (placed <= 0)
        return placed == 0;
    const uint8_t* f = info->frameptr;
    const int64_t length = info->framedatalen;
    info->timestamp = readLE32s(h + 4);
    if (audio) {
        info->frametype = 2;
        info->frameseq = nextCounterValue2();
        return true;
    }
    info->frametype = 1;
    if (!hasESParser() && full && std::memcmp(h + 48, "H264", 4) == 0)
        useH264();
    describeVideo(info->bodyptr, info->framebodylen, info);
    info->frameseq = nextCounterValue();
    if (full || length >= 60) {
        info->width = int16_t(readLE16(f + 56));
        info->height = int16_t(readLE16(f + 58));
    }
    finishVideo(info);
    return true;
}

} // namespace StreamParser
} // namespace Zolva
