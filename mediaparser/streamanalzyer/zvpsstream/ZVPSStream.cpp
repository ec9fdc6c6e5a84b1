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
// A second of the 45 kHz clock, and how far from the pictures beside it
// audio may be muxed.
constexpr int64_t kSecond = 45000;
constexpr int64_t kMuxApart = 5 * kSecond;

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

// The clock may be right by a map of whole seconds: its time lies less than
// a second from the map's (before it, the rest of the second the map leaves
// out of its own time).
bool nearMap(const SPCalendar& clock, const SPCalendar& map)
{
    const int64_t d = calendarMilliseconds(clock) - calendarMilliseconds(map);
    return d > -1000 && d < 1000;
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
    ++m_packs;
    m_audioBehindMap = false;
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
        advanceFrameClock(info, true, info->framesubtype == 0);
        fillFrameInfo(info);
    } else if (info->frametype == 2) {
        info->encodetype = m_audioCode;
        info->samplespersec = int32_t(m_sampleRate);
        info->bitspersample = m_bitsPerSample;
        info->channels = m_channels;
        info->frameseq = nextCounterValue2();
        info->timestamp = int32_t(m_audioPts / 45);
        advanceFrameClock(info, false, m_audioBehindMap);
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
    bool videoEntry = false;
    bool audioEntry = false;
    bool audioSet = false;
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
                    videoEntry = true;
                } else if (descriptorLength >= int(kZvesDescriptorSize) && id == 0xC0) {
                    m_audioCode = readBE16(d + StreamPackage::kZvesOffsetCodec);
                    m_sampleRate = readBE32(d + StreamPackage::kZvesOffsetSampleRate) - kZvesFieldBias;
                    m_bitsPerSample = uint16_t(readBE16(d + StreamPackage::kZvesOffsetBitsPerSample) - kZvesFieldBias);
                    m_channels = uint16_t(readBE16(d + StreamPackage::kZvesOffsetChannels) - kZvesFieldBias);
                    audioSet = setClock(m_audioClock, readLE32(d + StreamPackage::kZvesOffsetDateTime));
                    audioEntry = true;
                }
                e += 4 + descriptorLength;
            }
        }
    }
    // A map that sets the audio's own clock is weighed against the pictures'
    // setting at the frame its time is anchored at; one that repeats it
    // checks the audio's clock at the frame behind it.
    m_mapVideo = videoEntry;
    if (audioEntry)
        m_audioMapPack = m_packs;
    m_audioMapMoved = m_audioMapMoved || audioSet;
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
    if (!video) {
        m_audioBehindMap = m_audioBehindMap || m_keyFlag;
        m_keyFlag = false;
    }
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
    m_picturesSetting = PicturesSetting{};
    m_borrowedLive = false;
    m_mapVideo = false;
    m_audioMapMoved = m_lastAudioOnSetting = false;
    m_packs = m_audioMapPack = m_borrowedPack = 0;
    m_keyFlag = false;
}

bool CZVPSStream::setClock(FrameClock& k, uint32_t packed)
{
    k.mapCheck = true;
    if (k.timeSet && packed == k.mapTime)
        return false;
    if (!k.fresh) {
        k.unset = k.now;
        k.unsetSet = k.timeSet;
        k.unsetPast = k.ranPast;
    }
    k.set = unpackDateTime(packed);
    k.now = setTo(k.set, k.now.newest);
    k.mapTime = packed;
    k.timeSet = true;
    k.fresh = true;
    k.ranPast = false;
    // A step back before it stays in doubt: the map's time is anchored at
    // the kind's newest frame, which may be a glitch's, and a return undoes
    // the map as the step.
    k.back.moved = true;
    return true;
}

CZVPSStream::Reckoning CZVPSStream::setTo(const SPCalendar& date, uint32_t newest)
{
    Reckoning r;
    r.shown = r.from = date;
    r.newest = newest;
    return r;
}

void CZVPSStream::stepClock(Reckoning& r, int64_t ticks)
{
    const SPCalendar& set = r.from;
    const int64_t step = ticks45ToMilliseconds(ticks, r.rest);
    r.elapsed += step;
    // A dated clock moves by each step (a frame costs what its step does);
    // an undated one is its setting and the time since, so a step back held
    // at its start does not move the frames after it. One set to a day its
    // month lacks (30 February) is, near its setting, that setting moved by
    // the time since, so a B-frame over that day's midnight lies between the
    // frames around it; further on it runs as a dated clock.
    constexpr int64_t kNearSetting = 2 * 86400000;
    if (!hasMonth(set)) {
        r.shown = undatedClockAt(set, r.elapsed);
    } else if ((set.day >= 1 && set.day <= daysInMonth(set.month, set.year)) || r.elapsed <= -kNearSetting ||
               r.elapsed >= kNearSetting) {
        shiftCalendar(r.shown, step);
    } else {
        r.shown = set;
        shiftCalendar(r.shown, r.elapsed);
    }
}

void CZVPSStream::endStepBack(FrameClock& k, bool glitch, bool video, bool behindMap)
{
    // The verdict on a step that left the key frame of the pictures'
    // setting in doubt tells whether that frame lay on their run: a return
    // puts the frames after the step off it, no return to a key frame that
    // may have run ahead alone that frame. Off the run, its time stamp ran
    // apart alone, and the setting dated at it measures nothing.
    if (video && settingInDoubt() && glitch != k.back.ranAhead)
        dropPicturesSetting(false);
    if (glitch)
        returnFromStep(k, behindMap);
    k.back.held = false;
    // The audio's step taken with the pictures' ends as theirs does; a
    // return of the pictures tells of a glitch only where a map had moved
    // them (a B-frame steps back and comes back too).
    FrameClock& audio = m_audioClock;
    if (video && k.back.linked && audio.back.held && audio.back.linked && (!glitch || k.back.moved)) {
        if (glitch)
            returnFromStep(audio, false);
        audio.back.held = false;
    }
}

void CZVPSStream::returnFromStep(FrameClock& k, bool behindMap)
{
    // Returned behind a map that set the clock since, the kind ran into that
    // map on its run (the pictures on the key frame's): the map dates the
    // frame. A map the frame is not behind was anchored at the kind's
    // newest frame, one of the step's: the frames go on from before the
    // step. Either way that is the reckoning before the map.
    if (!k.fresh || !behindMap)
        k.now = k.back.before;
    if (k.fresh)
        k.unset = k.back.before;
}

void CZVPSStream::advanceFrameClock(SP_FRAME_INFO* info, bool video, bool behindMap)
{
    FrameClock& k = video ? m_videoClock : m_audioClock;
    FrameClock& other = video ? m_audioClock : m_videoClock;
    const uint32_t now = video ? m_videoPts : m_audioPts;
    constexpr int64_t kReach = 60 * kSecond;
    constexpr int kGlitchFrames = 8;
    // After a step back of more than a second each frame goes on from the
    // reckoning before it or from the one after it, whichever the frame
    // continues: a frame at or past the time before the step, nearer it
    // than the newest time after the step, and no further on than the
    // frames since could come at the kind's pace (every frame after a
    // glitch lies there, reordered ones too), shows the step was a glitch.
    // More frames than a glitch lasts, or frames after the step that have
    // run half way back (a loop reaching the time before the step again),
    // show the PTS started again.
    if (k.back.held) {
        ++k.back.frames;
        const int64_t fromBefore = ptsDistance45(k.back.before.newest, now);
        const int64_t fromNewest = ptsDistance45(k.now.newest, now);
        const int64_t reach = std::min(
            kReach, std::max(kSecond, (k.back.frames + 1) * std::max(k.pace, k.pacePrev)));
        if (fromBefore >= 0 && fromBefore <= reach && fromBefore < std::abs(fromNewest))
            endStepBack(k, true, video, behindMap);
        else if (k.back.frames > kGlitchFrames ||
                 (!k.back.ranAhead && 2 * ptsDistance45(k.back.to, now) > k.back.ticks))
            endStepBack(k, false, video, behindMap);
    }
    // A frame behind a map that set the clock shows the map's time, and so
    // does the first frame of its kind: no earlier time to step from. The
    // signed distance: a B-frame moves the clock back, a time past the wrap
    // (of the 32-bit writers' clock too) moves it on by the true step.
    const bool fromMap = (behindMap && k.fresh) || !k.stepped;
    const bool setHere = behindMap && k.fresh;
    const bool hadBefore = k.stepped;
    const uint32_t before = k.now.newest;
    // The pictures' clock as it ran into a map that set it (none before
    // their first map).
    Reckoning running;
    bool ran = false;
    if (video && setHere && k.unsetSet) {
        running = k.unset;
        stepClock(running, ptsDistance45(running.newest, now));
        ran = true;
    }
    int64_t ticks = k.stepped ? ptsDistance45(k.now.newest, now) : 0;
    const int sinceSet = k.unsetSet && k.sinceSet <= kGlitchFrames ? k.sinceSet : 0;
    k.stepped = true;
    k.fresh = false;
    k.sinceSet = setHere ? 1 : sinceSet > 0 && ticks >= -kSecond ? sinceSet + 1 : 0;
    if (setHere)
        k.setPack = m_packs;
    // A frame that steps back more than a second from the one behind a map
    // that set the clock, or from the frames that went on from it (B-frames
    // among them, no more than a glitch lasts), to a little past the time
    // before the map (no further on than the frames since could come at
    // the kind's pace), where the clock before the map agrees with the
    // map's second, shows those frames ran ahead alone (a key frame whose
    // PTS glitched on, dated by its map): it goes on from that clock, and
    // so do the frames after it. A clock that ran past the second its last
    // key frame's map repeated is no measure: the new second may show that
    // map set it back (the frame is a leading B-frame, dated from the key
    // frame). A frame past the key frame's time after it (the first was a
    // leading B-frame, the clock set back at an open GOP) goes on from the
    // key frame, as after a glitch; the frames on the way there do not tell
    // a restart. Where the clocks do not agree, the step back is judged as
    // any other.
    const int64_t fromUnset = sinceSet > 0 && !fromMap ? ptsDistance45(k.unset.newest, now) : -1;
    bool ranAhead = false;
    if (ticks < -kSecond && fromUnset >= 0 && fromUnset < -ticks && !k.unsetPast &&
        fromUnset <= std::max(kSecond, (sinceSet + 1) * std::max(k.pace, k.pacePrev))) {
        Reckoning here = k.unset;
        stepClock(here, fromUnset);
        if (nearMap(here.shown, k.set)) {
            k.back = StepBack{true, k.now, now, -ticks, 1, false, false, true, k.setPack};
            k.now = k.unset;
            ticks = fromUnset;
            ranAhead = true;
        }
    }
    if (!ranAhead && ticks < -kSecond) {
        // Behind a map that set the clock, the reckoning before the map is
        // the one a glitch returns to.
        k.back = StepBack{true, fromMap ? k.unset : k.now, now, -ticks, 1, fromMap, false, false, k.pack};
        // The PTS starting again puts both kinds back by about as much, to
        // about the same time; a glitch may too. The pictures tell which
        // for both.
        const StepBack& o = other.back;
        const int64_t apart = std::abs(o.ticks - k.back.ticks);
        const int64_t away = ptsDistance45(other.now.newest, now);
        if (o.held && apart <= std::max(kSecond, std::max(o.ticks, k.back.ticks) / 2) && away <= kMuxApart &&
            away >= -kMuxApart)
            k.back.linked = other.back.linked = true;
    }
    if (video && settingInDoubt())
        doubtPicturesSetting();
    if (!fromMap)
        stepClock(k.now, ticks);
    if (!fromMap && ticks > 0 && ticks <= kReach) {
        constexpr int kPaceSpan = 32;
        if (++k.paceSteps > kPaceSpan) {
            k.pacePrev = k.pace;
            k.pace = 0;
            k.paceSteps = 1;
        }
        k.pace = std::max(k.pace, ticks);
    }
    // The map's time is the second of the frame behind it (the key frame;
    // for audio, the first frame after the map), and a running clock set by
    // an earlier map of that second is not behind it. One more than a second
    // behind was put back by the PTS starting again (a looped source) or by
    // a glitch, and takes the map's time even when the map repeats the
    // second; a return undoes that. One ahead runs on: maps that repeat a
    // stuck time, or the time an audio gap left behind, do not move it. Maps
    // in audio packs repeat the video's time too; the pictures behind them
    // are no key frames, and B-frames among them may lie more than a second
    // before the last.
    bool reset = false;
    if (k.mapCheck && (!video || info->framesubtype == 0)) {
        k.mapCheck = false;
        k.ranPast = video && k.now.elapsed >= 1000;
        if (k.now.elapsed < -1000) {
            running = k.now;
            ran = true;
            k.now = setTo(k.set, k.now.newest);
            k.back.moved = true;
            reset = true;
        }
    }
    if (video) {
        // An audio map read with this picture (or before it) was anchored at
        // the last audio frame.
        if (m_audioMapMoved)
            audioClockMoved(m_lastAudioOnSetting);
        m_audioMapMoved = false;
        setFrameCalendar(*info, k.now.shown);
        k.now.newest = now;
        k.pack = m_packs;
        trackPicturesSetting(setHere || reset, behindMap, ran ? &running : nullptr, before, hadBefore);
    } else {
        // A map in a picture's pack was weighed there; one that puts the
        // audio's clock back to its time here is anchored here only when it
        // came with this frame.
        setFrameCalendar(*info, audioDate(now, m_audioMapMoved || (reset && behindMap)));
        m_audioMapMoved = false;
        k.now.newest = now;
        k.pack = m_packs;
    }
}

void CZVPSStream::trackPicturesSetting(bool set, bool key, const Reckoning* running, uint32_t before, bool hadBefore)
{
    const FrameClock& v = m_videoClock;
    const FrameClock& a = m_audioClock;
    // A picture that steps on from the key frame shows it has its time; a
    // key frame that does not, while none has, that its time stamp ran
    // apart alone (the pictures between, leading B-frames of an open GOP
    // among them, may lie before it). While a step back leaves the key
    // frame in doubt, the pictures stepping on from it may be a glitch's:
    // they tell nothing until its verdict.
    PicturesSetting& s = m_picturesSetting;
    if (s.armed && !s.confirmed) {
        const int64_t on = ptsDistance45(s.at.newest, v.now.newest);
        if (on > 0 && on <= kMuxApart)
            s.confirmed = !settingInDoubt();
        else if (key)
            dropPicturesSetting(false);
    }
    if (!set || !m_mapVideo || !a.timeSet || !a.stepped)
        return;
    // A map that set the pictures' clock checks the audio's own clock at the
    // key frame, whatever the audio's own maps said before it (an audio
    // entry of this map carries the time of an audio frame before it). The
    // audio follows the setting where the pictures' clock as they ran into
    // the map lies a second or more from the map's time (a clock set or
    // restart they were told of), or where its own does and it follows no
    // setting yet (one it was not told of). Where both lie nearer, no map
    // tells a set from the second's rounding, and the audio keeps the clock
    // it has: its own, or a setting it follows (or will, coming seconds
    // behind the key frames), which the pictures' clock ran on from into
    // this map. A map without a month and a clock with one (or the other
    // way round) are no measure of each other: the audio keeps its own.
    if (hasMonth(a.set) != hasMonth(v.set)) {
        dropPicturesSetting(true);
        return;
    }
    Reckoning own = a.now;
    stepClock(own, ptsDistance45(own.newest, v.now.newest));
    const bool ranInto = !running || nearMap(running->shown, v.set);
    if (!ranInto || (!nearMap(own.shown, v.set) && !s.armed))
        s = PicturesSetting{true, false, false, v.now, before, hadBefore, m_packs};
}

bool CZVPSStream::settingInDoubt() const
{
    // A step back of the pictures held while they may come back leaves in
    // doubt the pictures after it, and a way back to the clock before a map
    // the key frame behind that map.
    const StepBack& b = m_videoClock.back;
    const PicturesSetting& s = m_picturesSetting;
    return s.armed && b.held && (b.ranAhead ? s.pack == b.pack : s.pack > b.pack);
}

void CZVPSStream::doubtPicturesSetting()
{
    // Until the verdict the audio goes on from its own clock, as before a
    // picture stepped on from the key frame; one that does after a return
    // confirms the setting again.
    PicturesSetting& s = m_picturesSetting;
    if (s.taken)
        m_borrowedLive = false;
    s.confirmed = s.taken = false;
}

void CZVPSStream::dropPicturesSetting(bool all)
{
    if (all || m_picturesSetting.taken)
        m_borrowedLive = false;
    m_picturesSetting.armed = false;
}

bool CZVPSStream::onSettingRun(uint32_t now) const
{
    // At or after the key frame on its run of time stamps: nearer it than
    // the pictures' time before it (audio from before a restart, muxed
    // behind the key frame, is not), within the distance audio is muxed at.
    const PicturesSetting& s = m_picturesSetting;
    const int64_t since = ptsDistance45(s.at.newest, now);
    return since >= 0 && since <= kMuxApart && (!s.hadBefore || since < std::abs(ptsDistance45(s.before, now)));
}

void CZVPSStream::audioClockMoved(bool anchorOnSetting)
{
    // A map read after the setting, whose time is anchored at an audio frame
    // on the setting's run, is a newer word on the audio's time than the
    // setting; one anchored at a frame from before the key frame (muxed
    // behind it) is not. Either is newer than a setting taken before it.
    PicturesSetting& s = m_picturesSetting;
    if (s.armed && anchorOnSetting && m_audioMapPack > s.pack) {
        s.armed = false;
        if (s.taken)
            m_borrowedLive = false;
    }
    if (m_borrowedLive && m_audioMapPack > m_borrowedPack)
        m_borrowedLive = false;
}

SPCalendar CZVPSStream::audioDate(uint32_t now, bool ownMoved)
{
    // Audio whose own map is older than the pictures' setting (a clock set,
    // or the PTS starting again, that the video entry told) is dated from
    // that setting by its time stamp's distance from the key frame's: its
    // frames on the key frame's run, the first of them after a picture has
    // stepped on from the key frame taking the setting for the frames after
    // it, until a newer map of the audio's own moves the audio's clock. Its
    // own clock runs on beside it for when the setting proves wrong.
    const FrameClock& k = m_audioClock;
    PicturesSetting& s = m_picturesSetting;
    bool onSetting = s.armed && k.timeSet && (s.taken || onSettingRun(now));
    if (ownMoved) {
        audioClockMoved(onSetting);
        onSetting = onSetting && s.armed;
    }
    if (m_borrowedLive) {
        stepClock(m_borrowed, ptsDistance45(m_borrowed.newest, now));
        m_borrowed.newest = now;
    }
    m_lastAudioOnSetting = onSetting;
    if (onSetting && !s.taken) {
        Reckoning r = s.at;
        stepClock(r, ptsDistance45(s.at.newest, now));
        r.newest = now;
        if (!s.confirmed)
            return r.shown;
        m_borrowed = r;
        m_borrowedLive = true;
        m_borrowedPack = s.pack;
        s.taken = true;
    }
    return m_borrowedLive ? m_borrowed.shown : k.now.shown;
}

} // namespace StreamParser
} // namespace Zolva
