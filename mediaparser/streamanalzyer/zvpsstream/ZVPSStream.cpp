#include "mediaparser/streamanalzyer/zvpsstream/ZVPSStream.h"

#include <algorithm>
#include <cstdint>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESHelpers.h"
#include "streampackage/pspacket/zvps/ZvpsFormat.h"

namespace Zolva {
namespace StreamParser {

namespace {

using StreamPackage::kZvesDescriptorSize;
using StreamPackage::kZvesFieldBias;

const uint8_t kEndMark[4] = {0, 0, 1, 0xBA};
const uint8_t kNoBytes[1] = {0};

// The descriptor's video codec code as a record encode type.
int32_t videoEncodeType(uint16_t code)
{
    switch (code) {
    case 1: return 1;
    case 2: return 2;
    case 5: return 3;
    case 8: return 4;
    case 11: return 11;
    case 12: return 12;
    default: return 0;
    }
}

bool isSkippedStream(uint32_t w)
{
    return w == 0x1BB || w == 0x1BD || w == 0x1BE || w == 0x1BF;
}

// A clock without a month set at `c`, `milliseconds` on (or back): with no
// month end to carry into or borrow from, the time of day carries into the
// day as it stands, which goes no further back than day 0 at midnight
// (where an undated clock starts).
SPCalendar undatedClockAt(SPCalendar c, int64_t milliseconds)
{
    constexpr int64_t kDayMs = 86400000;
    int64_t t = ((int64_t(c.hour) * 60 + c.minute) * 60 + c.second) * 1000 + c.millisecond + milliseconds;
    int64_t days = t / kDayMs;
    t %= kDayMs;
    if (t < 0) {
        t += kDayMs;
        --days;
    }
    const int64_t day = int64_t(c.day) + days;
    if (day < 0)
        return SPCalendar{c.year, c.month, 0, 0, 0, 0, 0};
    c.day = int32_t(std::min<int64_t>(day, INT32_MAX));
    c.hour = int32_t(t / 3600000);
    c.minute = int32_t(t / 60000 % 60);
    c.second = int32_t(t / 1000 % 60);
    c.millisecond = int32_t(t % 1000);
    return c;
}

} // namespace

CZVPSStream::CZVPSStream() = default;
CZVPSStream::~CZVPSStream() = default;

int CZVPSStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    m_copies.clear();
    m_frameCallBack = sink;
    if (data->clearCount() != m_clears) {
        m_clears = data->clearCount();
        m_resume = 0;
        startClocksOver();
    }
    const int total = data->size();
    // The kept bytes begin with the pack header found last time; the bytes
    // behind it that were looked at hold no other.
    int from = 0;
    if (m_resume > 0 && m_resume <= total) {
        from = m_resume;
        m_started = true;
        m_packStart = 0;
    }
    uint32_t window = 0xFFFFFFFFu;
    for (int i = from; i < total; ++i) {
        window = (window << 8) | data->byteAt(i);
        if (window != kPackHeader)
            continue;
        const int s = i - 3;
        window = 0xFFFFFFFFu;
        if (!m_started) {
            m_started = true;
            m_packStart = s;
            continue;
        }
        if (const uint8_t* pack = data->getPointer(m_packStart, s - m_packStart)) {
            SP_FRAME_INFO info{};
            SP_FRAME_INFO_EX ex{};
            if (parsePack(pack, s - m_packStart, &info) == 0) {
                data->markFrame(m_packStart, m_packStart);
                m_deliveredPack = s - m_packStart;
                DeliverFrame(&info, &ex);
            }
        }
        m_payload.reset();
        m_packStart = s;
    }
    int r = kSPOk;
    m_resume = 0;
    if (m_started && total - m_packStart <= kMaxPack) {
        r = data->consume(m_packStart);
        if (total - 3 - m_packStart > 0)
            m_resume = total - 3 - m_packStart;
    } else {
        r = data->consume(total > 3 ? total - 3 : 0);
    }
    m_started = false;
    return r;
}

int CZVPSStream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    if (data->setInput(kEndMark, int(sizeof kEndMark)) != kSPOk)
        return kSPOk;
    ParseData(data, sink);
    // The mark is no pack of the stream.
    if (data->setInput(kNoBytes, 0) == kSPOk)
        data->consume(data->size());
    m_resume = 0;
    return kSPOk;
}

int CZVPSStream::parsePack(const uint8_t* pack, int length, SP_FRAME_INFO* info)
{
    if (!pack || length <= 0)
        return -1;
    int p = 0;
    while (p + 4 <= length) {
        const uint32_t w = readBE32(pack + p);
        const bool video = w == 0x1E0;
        const bool audio = w == 0x1C0;
        if (!video && !audio && w != 0x1BC && !isSkippedStream(w)) {
            ++p;
            continue;
        }
        // Packets are read only inside the pack.
        if (p + 6 > length)
            break;
        const int size = 6 + readBE16(pack + p + 4);
        if (size > length - p)
            break;
        if (w == 0x1BC) {
            parseStreamMap(pack + p, size);
        } else if (video || audio) {
            if (!parsePES(pack + p, size, video))
                break;
            info->frametype = video ? 1 : 2;
        }
        p += size;
    }
    info->streamtype = 31;
    if (info->frametype == 1) {
        info->encodetype = m_videoCode;
        info->frameseq = nextCounterValue();
        info->deinterlace = 2;
        info->framesubtype = m_keyFlag ? 0 : 1;
        m_keyFlag = false;
        info->width = m_width;
        info->height = m_height;
        info->rate = m_rateDenominator ? m_rateNumerator / m_rateDenominator : 25;
        info->timestamp = int32_t(m_videoPts / 45);
        advanceFrameClock(info, true);
        fillFrameInfo(info);
    } else if (info->frametype == 2) {
        info->encodetype = m_audioCode;
        info->samplespersec = int32_t(m_sampleRate);
        info->bitspersample = m_bitsPerSample;
        info->channels = m_channels;
        info->frameseq = nextCounterValue2();
        info->timestamp = int32_t(m_audioPts / 45);
        advanceFrameClock(info, false);
    }
    if (uint8_t* copy = m_copies.pushCopy(m_payload.data(), m_payload.size())) {
        info->frameptr = copy;
        info->bodyptr = copy;
        info->framedatalen = m_payload.size();
        info->framebodylen = m_payload.size();
    }
    return 0;
}

void CZVPSStream::parseStreamMap(const uint8_t* map, int length)
{
    if (length >= 12) {
        const int infoLength = readBE16(map + 8);
        const int at = 10 + infoLength;
        if (at + 2 <= length) {
            const int end = std::min(length, at + 2 + int(readBE16(map + at)));
            int e = at + 2;
            while (e + 4 <= end) {
                const uint8_t id = map[e + 1];
                const int descriptorLength = readBE16(map + e + 2);
                if (descriptorLength > end - e - 4)
                    break;
                const uint8_t* d = map + e + 4;
                if (descriptorLength >= int(kZvesDescriptorSize) && id == 0xE0) {
                    m_videoCode = videoEncodeType(readBE16(d + StreamPackage::kZvesOffsetCodec));
                    m_width = uint16_t(readBE16(d + StreamPackage::kZvesOffsetWidth) - kZvesFieldBias);
                    m_height = uint16_t(readBE16(d + StreamPackage::kZvesOffsetHeight) - kZvesFieldBias);
                    m_rateNumerator = readBE16(d + StreamPackage::kZvesOffsetFrameRate);
                    m_rateDenominator = readBE16(d + StreamPackage::kZvesOffsetRateScale);
                    setClock(m_videoClock, readLE32(d + StreamPackage::kZvesOffsetDateTime));
                } else if (descriptorLength >= int(kZvesDescriptorSize) && id == 0xC0) {
                    m_audioCode = readBE16(d + StreamPackage::kZvesOffsetCodec);
                    m_sampleRate = readBE32(d + StreamPackage::kZvesOffsetSampleRate) - kZvesFieldBias;
                    m_bitsPerSample = uint16_t(readBE16(d + StreamPackage::kZvesOffsetBitsPerSample) - kZvesFieldBias);
                    m_channels = uint16_t(readBE16(d + StreamPackage::kZvesOffsetChannels) - kZvesFieldBias);
                    setClock(m_audioClock, readLE32(d + StreamPackage::kZvesOffsetDateTime));
                }
                e += 4 + descriptorLength;
            }
        }
    }
    m_mapSeen = true;
    m_keyFlag = true;
}

bool CZVPSStream::parsePES(const uint8_t* pes, int length, bool video)
{
    if (length < 9)
        return false;
    const int headerData = pes[8];
    if (9 + headerData > length)
        return false;
    parsePESTimeStamp(pes + 9, headerData, pes[7] >> 6, video);
    const int payload = length - 9 - headerData;
    if (payload > 0)
        m_payload.append(pes + 9 + headerData, payload, false);
    if (!video)
        m_keyFlag = false;
    return true;
}

void CZVPSStream::parsePESTimeStamp(const uint8_t* h, int length, int ptsDtsFlags, bool video)
{
    if (!((ptsDtsFlags == 2 && length > 4) || (ptsDtsFlags == 3 && length >= 10)))
        return;
    // The clock of this format runs at 45 kHz.
    (video ? m_videoPts : m_audioPts) = uint32_t(readPESTimeField(h) >> 1);
}

void CZVPSStream::startClocksOver()
{
    // What follows the analyzer's reset is another stream, dated as a new
    // reader dates it: undated until its first map sets the clocks (with
    // whatever time), its first frames taking no step from the times before.
    m_videoPts = m_audioPts = 0;
    m_videoClock = m_audioClock = FrameClock{};
    m_keyFlag = false;
}

void CZVPSStream::setClock(FrameClock& k, uint32_t packed)
{
    if (!k.timeSet || packed != k.mapTime) {
        k.set = k.shown = unpackDateTime(packed);
        k.elapsed = 0;
        k.rest = 0;
        k.mapTime = packed;
        k.timeSet = true;
        k.fresh = true;
        k.back.held = false;
        k.undo.held = false;
    }
    k.mapCheck = true;
}

void CZVPSStream::stepClock(FrameClock& k, int64_t ticks)
{
    const int64_t step = ticks45ToMilliseconds(ticks, k.rest);
    k.elapsed += step;
    // A dated clock moves by each step (a frame costs what its step does);
    // an undated one is its setting and the time since, so a step back held
    // at its start does not move the frames after it. One set to a day its
    // month lacks (30 February) is, near its setting, that setting moved by
    // the time since, so a B-frame over that day's midnight lies between the
    // frames around it; further on it runs as a dated clock.
    constexpr int64_t kNearSetting = 2 * 86400000;
    if (!hasMonth(k.set)) {
        k.shown = undatedClockAt(k.set, k.elapsed);
    } else if ((k.set.day >= 1 && k.set.day <= daysInMonth(k.set.month, k.set.year)) ||
               k.elapsed <= -kNearSetting || k.elapsed >= kNearSetting) {
        shiftCalendar(k.shown, step);
    } else {
        k.shown = k.set;
        shiftCalendar(k.shown, k.elapsed);
    }
}

// Whether a kind's step back `step` is the other kind's `seen` too: the PTS
// starting again puts both kinds back by about as much, to about where the
// other went, where a glitch puts back one kind's frames only. (A step the
// other kind only holds may be a B-frame's, which the pictures soon pass.)
bool CZVPSStream::sameStep(const StepBack& seen, const StepBack& step)
{
    if (!seen.held)
        return false;
    constexpr int64_t kMuxApart = 5 * 45000;
    const int64_t apart = seen.ticks > step.ticks ? seen.ticks - step.ticks : step.ticks - seen.ticks;
    const int64_t away = ptsDistance45(seen.latest, step.from);
    return apart <= std::max<int64_t>(45000, std::max(seen.ticks, step.ticks) / 2) && away <= kMuxApart &&
           away >= -kMuxApart;
}

void CZVPSStream::advanceFrameClock(SP_FRAME_INFO* info, bool video)
{
    FrameClock& k = video ? m_videoClock : m_audioClock;
    FrameClock& other = video ? m_audioClock : m_videoClock;
    const uint32_t now = video ? m_videoPts : m_audioPts;
    // A key frame behind a map that set the clock shows the map's time, and
    // so does the first frame of its kind: no earlier time to step from.
    if ((video && info->framesubtype == 0 && k.fresh) || !k.stepped)
        k.before = now;
    k.stepped = true;
    k.fresh = false;
    // While the step back the check below took for the PTS starting again
    // may yet be a glitch (one to a few frames), each frame after it goes on
    // either from the time before that step or from the times on from the
    // step, whichever lies nearer. One at or past the time before the step
    // (every frame after a glitch lies there, reordered ones too), nearer it,
    // and as far on as the frames since could come at the kind's pace, shows
    // the step was a glitch: the clock runs on from before it. A frame still
    // before that time is no return, nor one further on (the first after a
    // gap in the audio, a reading round the clock). Frames on from the step
    // that have run half way back, or more frames than a glitch lasts,
    // confirm the new start, so the time it comes back to after a loop is no
    // return.
    constexpr int64_t kSecondMs = 1000;
    constexpr int64_t kReach = 60 * kSecondMs * 45;
    constexpr int kGlitchFrames = 8;
    if (k.undo.held) {
        ++k.undo.frames;
        const int64_t fromMark = ptsDistance45(k.undo.mark, now);
        const int64_t fromLatest = ptsDistance45(k.undo.latest, now);
        const int64_t toLatest = fromLatest < 0 ? -fromLatest : fromLatest;
        const int64_t reach =
            std::min(kReach, std::max(kSecondMs * 45, (k.undo.frames + 1) * std::max(k.pace, k.pacePrev)));
        if (fromMark >= 0 && fromMark <= reach && fromMark < toLatest) {
            k.undo.held = false;
            k.shown = k.undo.shown;
            k.elapsed = k.undo.elapsed;
            k.rest = k.undo.rest;
            k.before = k.undo.mark;
        } else if (k.undo.frames > kGlitchFrames) {
            k.undo.held = false;
        } else if (toLatest <= kReach) {
            k.undo.latest = now;
            if (2 * ptsDistance45(k.undo.from, now) > k.undo.ticks)
                k.undo.held = false;
        }
    }
    const SPCalendar shownBefore = k.shown;
    const int64_t elapsedBefore = k.elapsed;
    const int32_t restBefore = k.rest;
    // The signed distance: a B-frame moves the clock back, a time past the
    // wrap (of the 32-bit writers' clock too) moves it on by the true step.
    const int64_t ticks = ptsDistance45(k.before, now);
    stepClock(k, ticks);
    if (ticks > 0 && ticks <= kReach) {
        constexpr int kPaceSpan = 32;
        if (++k.paceSteps > kPaceSpan) {
            k.pacePrev = k.pace;
            k.pace = 0;
            k.paceSteps = 1;
        }
        k.pace = std::max(k.pace, ticks);
    }
    // A glitch may start a frame or more before the key frame the check
    // runs at: the last step back whose frames stay before its time is kept
    // for it (and is no longer in doubt once they have run half way back).
    if (ticks < -kSecondMs * 45) {
        k.back = {true, k.before, now, now, -ticks, 1, shownBefore, elapsedBefore, restBefore};
        // The other kind went back by about as much: the PTS started again.
        // An armed undo is a step no B-frame made; of steps only held, the
        // audio's are no B-frames' either.
        if (sameStep(other.undo, k.back) || (video && sameStep(other.back, k.back)))
            other.back.held = other.undo.held = k.back.held = false;
    } else if (k.back.held) {
        if (ptsDistance45(k.back.mark, now) >= 0 || ++k.back.frames > kGlitchFrames)
            k.back.held = false;
        k.back.latest = now;
    }
    // The map's time is the second of the picture behind it (the key
    // frame; for audio, the first frame after the map), and a running clock
    // set by an earlier map of that second is not behind it. One more than a
    // second behind was put back by the PTS starting again (a looped source)
    // and takes the map's time, even when the map repeats the second. One
    // ahead runs on: maps that repeat a stuck time, or the time an audio gap
    // left behind, do not move it. Maps in audio packs repeat the video's
    // time too; the pictures behind them are no key frames, and B-frames
    // among them may lie more than a second before the last.
    if (k.mapCheck && (!video || info->framesubtype == 0)) {
        k.mapCheck = false;
        k.undo.held = false;
        if (k.elapsed < -kSecondMs) {
            if (k.back.held && 2 * ptsDistance45(k.back.from, now) <= k.back.ticks) {
                k.undo = k.back;
            }
            k.shown = k.set;
            k.elapsed = 0;
            k.rest = 0;
        }
        k.back.held = false;
    }
    setFrameCalendar(*info, k.shown);
    k.before = now;
}

} // namespace StreamParser
} // namespace Zolva
