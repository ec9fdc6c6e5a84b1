#include "mediaparser/streamanalzyer/zvoldstream/ZVOldStream.h"

#include <new>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/PrivateAudio.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/zvoldstream/HBStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/NewStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/ZVPTStream.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr uint32_t kHBBlock = 0x1F2;

bool isStartCodeLike(uint32_t w)
{
    return w == 0 || w == 1 || (w >> 8) == 1;
}

// Words that may begin a video frame of one of the older formats.
bool isOldProbeWord(uint32_t w)
{
    return w == 0x1B0 || w == 0x1B6 || w == kHBBlock || (w >= 0x1FA && w <= 0x1FD) || w == CZVPTStream::kTag;
}

// A frame header of the family, which ends the audio frame in front of it.
bool isFamilyHeader(uint32_t w)
{
    return (w >= kPrivateAudioCode && w <= 0x1FD) || w == CZVPTStream::kTag || w == 0xFFFFFFFFu;
}

} // namespace

CZVOldStream::CZVOldStream() = default;

CZVOldStream::~CZVOldStream()
{
    delete m_inner;
}

int CZVOldStream::GetStreamType()
{
    return m_inner ? m_inner->GetStreamType() : 0;
}

COldFrameStream* CZVOldStream::createOldStreamParser(int type)
{
    switch (type) {
    case 3:
        return new (std::nothrow) CZVPTStream();
    case 4:
    case 192:
    case 193:
        return new (std::nothrow) CNewStream(type);
    case 5:
        return new (std::nothrow) CHBStream();
    default:
        return nullptr;
    }
}

CZVOldStream::AudioBuild CZVOldStream::buildAudio(CLogicData* data, int pos, SP_FRAME_INFO* info)
{
    const int total = data->size();
    if (int64_t(pos) + kPrivateAudioShortHeader > total)
        return kAudioWait;
    const int payload = privateAudioPayload(data->getPointer(pos, kPrivateAudioShortHeader));
    const int64_t endA = int64_t(pos) + kPrivateAudioShortHeader + payload;
    const int64_t endB = endA + (kPrivateAudioLongHeader - kPrivateAudioShortHeader);
    int form = m_audioForm;
    bool open = false;
    uint32_t after = 0;
    if (form < 0) {
        // Both forms must be there, and what follows the long one.
        if (!COldFrameStream::wordAt(data, endB, after))
            return kAudioWait;
        uint32_t afterA = 0;
        COldFrameStream::wordAt(data, endA, afterA);
        if (isFamilyHeader(afterA)) {
            form = m_audioForm = 0;
        } else if (isFamilyHeader(after)) {
            form = m_audioForm = 1;
        } else {
            form = 0;
            open = true;
        }
    } else {
        if (!COldFrameStream::wordAt(data, form == 0 ? endA : endB, after))
            return kAudioWait;
        open = !isFamilyHeader(after);
    }
    const int header = form == 0 ? kPrivateAudioShortHeader : kPrivateAudioLongHeader;
    uint8_t* frame = data->getPointer(pos, header + payload);
    if (!frame)
        return kAudioWait;
    describePrivateAudio(frame, header, info);
    info->streamtype = form == 0 ? 4 : 5;
    if (open) {
        // No header behind it: only the start code is taken.
        info->valid = 2;
        info->framedatalen = 4;
        info->bodyptr = frame + 4;
        info->framebodylen = 0;
    }
    return kAudioBuilt;
}

int CZVOldStream::probeWord(CLogicData* data, uint32_t word, int p, bool& blocked)
{
    uint32_t w = 0;
    // The start-code-like word at p + offset, or blocked when it is not
    // there yet.
    auto likeAt = [&](int offset) {
        if (!COldFrameStream::wordAt(data, int64_t(p) + offset, w)) {
            blocked = true;
            return false;
        }
        return isStartCodeLike(w);
    };
    blocked = false;
    if (word == 0x1FB || word == 0x1FD) {
        if (likeAt(16))
            return 4;
        if (!blocked && likeAt(8))
            return 192;
        if (!blocked && likeAt(20))
            return 193;
        return 0;
    }
    if (word == 0x1FA || word == 0x1FC) {
        if (likeAt(8))
            return 4;
        if (!blocked && likeAt(16))
            return 192;
        if (!blocked && likeAt(12))
            return 193;
        return 0;
    }
    if (word == CZVPTStream::kTag) {
        uint32_t length = 0;
        if (!COldFrameStream::wordAt(data, int64_t(p) + 4, length)) {
            blocked = true;
            return 0;
        }
        length = __builtin_bswap32(length);
        // A length no kept window can reach is no evidence.
        if (length > uint32_t(kMaxUndecided))
            return 0;
        if (!COldFrameStream::wordAt(data, int64_t(p) + 8 + length, w)) {
            blocked = true;
            return 0;
        }
        return w == CZVPTStream::kTag ? 3 : 0;
    }
    return 0;
}

int CZVOldStream::probe(CLogicData* data)
{
    const int total = data->size();
    m_scanBlocked = false;
    while (m_scanAnswer == 0 && int64_t(m_scanPos) + 4 <= total) {
        uint32_t word = 0;
        COldFrameStream::wordAt(data, m_scanPos, word);
        if (word == kHBBlock) {
            if (m_keptF2 < INT32_MAX)
                ++m_keptF2;
        } else {
            bool blocked = false;
            m_scanAnswer = probeWord(data, word, m_scanPos, blocked);
            if (blocked) {
                m_scanBlocked = true;
                break;
            }
            if (m_scanAnswer != 0)
                break;
        }
        ++m_scanPos;
    }
    // Every walk counts the HB blocks in front of its answer again.
    m_f2Count = m_f2Count > INT32_MAX - m_keptF2 ? INT32_MAX : m_f2Count + m_keptF2;
    if (m_f2Count > 5)
        return 5;
    return m_scanAnswer;
}

void CZVOldStream::deliverPending(CLogicData* data, IFrameCallBack* sink)
{
    for (PendingAudio& a : m_pending) {
        data->markFrame(a.bodyPos, a.framePos);
        data->getFrameOffsets(&m_positions.bodyStart, &m_positions.frameStart);
        m_delivering = true;
        sink->OnFrame(&a.info, nullptr);
        m_delivering = false;
    }
    m_pending.clear();
}

void CZVOldStream::forgetKept()
{
    m_keptFrom = -1;
    m_walkPos = 0;
    m_scanPos = 0;
    m_keptF2 = 0;
    m_scanAnswer = 0;
    m_scanBlocked = false;
}

int CZVOldStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (m_inner)
        return m_inner->ParseData(data, sink);
    if (!data || !sink)
        return kSPBadParam;
    if (data->clearCount() != m_clears) {
        // The kept bytes are gone.
        m_clears = data->clearCount();
        forgetKept();
    }
    m_pending.clear();
    const int total = data->size();
    if (m_walkPos > total)
        forgetKept();
    // First position of a word the walk may still look at.
    int scanStart = m_walkPos;
    int stop = -1;
    uint32_t window = 0xFFFFFFFFu;
    for (int i = m_walkPos; i < total; ++i) {
        window = (window << 8) | data->byteAt(i);
        const int s = i - 3;
        if (s < scanStart)
            continue;
        if (window == kPrivateAudioCode) {
            SP_FRAME_INFO info{};
            if (buildAudio(data, s, &info) == kAudioWait) {
                stop = s;
                break;
            }
            // Audio behind the first video header is left to the inner reader.
            if (m_keptFrom < 0) {
                info.frameseq = m_sequence++;
                try {
                    m_pending.push_back({info, s + int(info.bodyptr - info.frameptr), s});
                } catch (const std::bad_alloc&) {
                }
            }
            i = s + info.framedatalen - 1;
            scanStart = i + 1;
            window = 0xFFFFFFFFu;
            continue;
        }
        if (!isOldProbeWord(window))
            continue;
        if (m_keptFrom < 0) {
            m_keptFrom = s;
            m_scanPos = s;
        }
        const int type = probe(data);
        if (type != 0) {
            m_inner = createOldStreamParser(type);
            if (m_inner) {
                m_decided = type;
                // A failed Init leaves the reader in place all the same.
                m_inner->Init();
                deliverPending(data, sink);
                const int keptFrom = m_keptFrom;
                forgetKept();
                return m_inner->ParseFrom(data, sink, keptFrom);
            }
            // No memory for the reader: the next input asks again.
            stop = s;
            break;
        }
        if (m_scanBlocked) {
            // Asked again when the bytes have come.
            stop = s;
            break;
        }
    }
    deliverPending(data, sink);
    int next = stop >= 0 ? stop : total - 3;
    if (next < scanStart)
        next = scanStart;
    if (m_keptFrom >= 0 && total - m_keptFrom > kMaxUndecided)
        forgetKept();
    if (m_keptFrom < 0) {
        m_walkPos = 0;
        return data->consume(next);
    }
    const int keptFrom = m_keptFrom;
    m_walkPos = next > keptFrom ? next - keptFrom : 0;
    m_scanPos -= keptFrom;
    m_keptFrom = 0;
    return data->consume(keptFrom);
}

} // namespace StreamParser
} // namespace Zolva
