#include "mediaparser/streamanalzyer/company/StarStream.h"

#include <cstring>
#include <new>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/company/HikPrivateStream.h"
#include "mediaparser/streamanalzyer/company/HikPsStream.h"
#include "mediaparser/streamanalzyer/company/LiyuanStream.h"
#include "mediaparser/streamanalzyer/zvavstream/ZVAVStream.h"

namespace Zolva {
namespace StreamParser {

namespace {

bool isVideoKind(uint16_t kind)
{
    return kind == 2 || kind == 3 || kind == 10 || kind == 11;
}

bool tagIs(const char* tag, const char* name)
{
    return std::memcmp(tag, name, 4) == 0;
}

} // namespace

CStarStream::CStarStream() = default;

CStarStream::~CStarStream() = default;

int CStarStream::detectHikPayload(const uint8_t* bytes, int length)
{
    if (!bytes)
        return -1;
    if (length >= 4 && readBE32(bytes) == 0x000001BAu)
        return 145;
    if (length >= 4 && readBE32(bytes) == 0x01000000u)
        return 144;
    return 0;
}

int CStarStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    const int size = data->size();
    int pos = 0;
    int lastScanned = 0;
    uint32_t window = 0xFFFFFFFFu;
    m_frameCallBack = sink;
    BeginParse();
    for (int i = 0; i < size; ++i) {
        if (m_remaining == 0) {
            window = (window << 8) | data->byteAt(i);
            if (i >= 3 && IsFrameHeader(window)) {
                pos = i - 3;
                if (!readIndexBlock(data, &pos)) {
                    EndParse();
                    return data->consume(pos);
                }
                window = 0xFFFFFFFFu;
            }
        }
        while (m_remaining > 0) {
            SP_FRAME_INFO info{};
            if (!BuildFrame(data, pos, &info, nullptr)) {
                EndParse();
                return data->consume(pos);
            }
            data->markFrame(pos, pos);
            --m_remaining;
            pos += info.framedatalen;
            i = pos - 1;
            window = 0xFFFFFFFFu;
            DeliverFrame(&info, nullptr);
        }
        lastScanned = i;
    }
    EndParse();
    int keep = lastScanned - 3;
    if (keep < pos)
        keep = pos;
    if (keep > size)
        keep = size;
    return data->consume(keep < 0 ? 0 : keep);
}

bool CStarStream::readIndexBlock(CLogicData* data, int* pos)
{
    if (!data || !pos)
        return false;
    const uint8_t* h = data->getPointer(*pos, kBlockHeaderSize);
    if (!h)
        return false;
    const int16_t count = int16_t(readLE16(h + 16));
    // No block (0), or one that can never be read (negative): the scan goes
    // on behind the marker.
    if (count <= 0)
        return true;
    const uint8_t* index = data->getPointer(*pos + kBlockHeaderSize, count * kEntrySize);
    if (!index)
        return false;
    std::deque<STAR_INDEX_ITEM> queue;
    int videoEntries = 0;
    int32_t first = 0;
    int32_t last = 0;
    for (int k = 0; k < count; ++k) {
        const uint8_t* e = index + k * kEntrySize;
        STAR_INDEX_ITEM item;
        item.size = readLE32(e);
        item.timeOffset = readLE32(e + 4);
        std::memcpy(item.tag, e + 8, 4);
        item.width = readLE16(e + 14);
        item.height = readLE16(e + 16);
        item.kind = readLE16(e + 18);
        if (isVideoKind(item.kind)) {
            if (videoEntries == 0)
                first = int32_t(item.timeOffset);
            last = int32_t(item.timeOffset);
            ++videoEntries;
        }
        // An entry that can never be complete drops the block: the scan
        // goes on behind its marker.
        if (int64_t(item.size) > m_maxPendingFrame)
            return true;
        if (item.size != 0)
            queue.push_back(item);
    }
    if (int64_t(last) - first > 0)
        m_rate = int32_t((int64_t(videoEntries) - 1) * 1000 / (int64_t(last) - first));
    m_queue.swap(queue);
    std::memcpy(m_block, h, kBlockHeaderSize);
    m_remaining = count;
    *pos += kBlockHeaderSize + count * kEntrySize;
    return true;
}

bool CStarStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (m_queue.empty()) {
        info->valid = 2;
        return true;
    }
    STAR_INDEX_ITEM item = m_queue.front();
    info->streamtype = 146;
    uint8_t* f = data->getPointer(pos, int(item.size));
    if (!f)
        return false;
    info->frameptr = f;
    info->bodyptr = f;
    info->framedatalen = int32_t(item.size);
    info->framebodylen = int32_t(item.size);
    toUpperAscii(item.tag, 4);
    if (isVideoKind(item.kind)) {
        info->frametype = 1;
        info->framesubtype = (item.kind == 3 || item.kind == 11) ? 0 : 1;
        info->width = item.width;
        info->height = item.height;
        info->rate = m_rate;
        info->timestamp = int32_t(readLE32(m_block + 8) + item.timeOffset);
        info->frameseq = nextCounterValue();
        info->deinterlace = 2;
        if (tagIs(item.tag, "X264") || tagIs(item.tag, "H264")) {
            info->encodetype = 4;
        } else if (tagIs(item.tag, "SVM4") || tagIs(item.tag, "M4S2")) {
            info->encodetype = 1;
        } else if (tagIs(item.tag, "HKH4")) {
            info->streamtype = detectHikPayload(f, info->framedatalen);
        } else if (tagIs(item.tag, "ZVM4") || tagIs(item.tag, "ZVH4")) {
            info->streamtype = 8;
        } else if (tagIs(item.tag, "SVH4")) {
            info->encodetype = 131;
            info->streamtype = 147;
        }
    } else {
        info->frametype = 2;
    }
    m_queue.pop_front();
    return true;
}

void CStarStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!m_frameCallBack)
        return;
    m_blockFrame = *info;
    uint8_t scratch[80] = {};
    switch (info->streamtype) {
    case 145:
        if (!m_hikPs)
            m_hikPs.reset(new (std::nothrow) CHikPsStream());
        if (m_hikPs) {
            m_hikPs->demuxFrame(info, this);
            return;
        }
        break;
    case 144:
        if (!m_hikPrivate)
            m_hikPrivate.reset(new (std::nothrow) CHikPrivateStream());
        if (m_hikPrivate)
            m_hikPrivate->parseBlock(scratch, info);
        break;
    case 8:
        if (!m_zvav)
            m_zvav.reset(new (std::nothrow) CZVAVStream());
        if (m_zvav) {
            m_zvav->parseFrameRecord(1, info);
            fillFrameInfo(info, false);
        }
        break;
    case 147: {
        m_conversion.reset();
        m_conversion.append(info->frameptr, info->framedatalen, false);
        gatherLiyuanNals(info->frameptr, info->framedatalen, &m_conversion);
        uint8_t* copy = m_copies.pushCopy(m_conversion.data(), m_conversion.size());
        if (copy) {
            info->frameptr = copy;
            info->bodyptr = copy + info->framedatalen;
            info->framebodylen = m_conversion.size() - info->framedatalen;
        }
        info->encodetype = 4;
        break;
    }
    default:
        break;
    }
    m_frameCallBack->OnFrame(info, nullptr);
}

int CStarStream::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!info)
        return kSPBadParam;
    m_conversion.reset();
    m_conversion.append(m_blockFrame.frameptr, m_blockFrame.framedatalen, false);
    m_conversion.append(info->bodyptr, info->framebodylen, false);
    uint8_t* copy = m_copies.pushCopy(m_conversion.data(), m_conversion.size());
    if (!copy)
        return kSPOk;
    info->framedatalen = m_blockFrame.framedatalen;
    info->streamtype = m_blockFrame.streamtype;
    info->frameptr = copy;
    info->bodyptr = copy + info->framedatalen;
    if (m_frameCallBack)
        m_frameCallBack->OnFrame(info, nullptr);
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
