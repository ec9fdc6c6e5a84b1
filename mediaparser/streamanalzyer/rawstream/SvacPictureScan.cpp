#include "mediaparser/streamanalzyer/rawstream/SvacPictureScan.h"

#include <algorithm>

#include "mediaparser/esparse/Rbsp.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kSequenceHeader = 7;
// The stream readers' pending-frame cap.
constexpr int kDefaultMaxFrame = 32 * 1024 * 1024;
// A unit's head is judged once this many of its bytes are in: the bytes a
// header is read from, and three more, so that no start code can begin
// among them unseen.
constexpr int kHeadReach = kRbspWorkBytes + 3;
// Put behind the end of the data: completes the last unit.
const uint8_t kEndCode[4] = {0, 0, 0, 1};

bool isSlice(int type)
{
    return type >= 1 && type <= 4;
}

} // namespace

CSvacPictureScan::CSvacPictureScan(int64_t origin) : m_maxFrame(kDefaultMaxFrame)
{
    reset(origin);
}

void CSvacPictureScan::setMaxFrame(int bytes)
{
    m_maxFrame = std::max(bytes, 1);
}

void CSvacPictureScan::reset(int64_t origin)
{
    m_origin = origin;
    m_next = origin;
    m_zeros = 0;
    m_state = State::kIdle;
    m_frameStart = origin;
    m_unitStart = origin;
    m_unitType = 0;
    m_unitDecided = true;
    m_pendingSlices = 0;
    m_pendingStructure = 0;
}

int64_t CSvacPictureScan::neededFrom() const
{
    if (m_state == State::kOpen)
        return m_frameStart;
    // A unit not judged yet may end the skip and begin the next frame.
    if (m_state == State::kSkipping && !m_unitDecided)
        return m_unitStart;
    // The bytes a start code may begin with.
    return std::max(m_next - 3, m_origin);
}

void CSvacPictureScan::scan(Host& host, int64_t end)
{
    run(host, end, false);
}

void CSvacPictureScan::finish(Host& host, int64_t end)
{
    run(host, end, true);
    // The end code completed the last unit; a picture still pending ends in
    // front of it rather than being lost with the end of the data.
    if (m_state == State::kOpen && m_pendingSlices != 0)
        deliver(host, m_unitStart, 0);
    reset(end);
}

uint8_t CSvacPictureScan::byteAt(Host& host, int64_t pos, int64_t end, bool final)
{
    if (pos < end) {
        int n = 0;
        const uint8_t* p = host.run(pos, &n);
        return p && n > 0 ? p[0] : 0;
    }
    return final && pos - end < int64_t(sizeof kEndCode) ? kEndCode[pos - end] : 0;
}

void CSvacPictureScan::run(Host& host, int64_t end, bool final)
{
    // A start code is taken with the unit header behind it: without the end
    // code, the last byte waits for the next call.
    const int64_t stop = final ? end + int64_t(sizeof kEndCode) : end - 1;
    while (m_next < stop) {
        const int64_t i = m_next;
        if (!m_unitDecided && i - m_unitStart >= kHeadReach)
            decideUnit(host, kRbspWorkBytes);
        // Any start code still to come begins at i - 3 or later: the frame
        // cannot end within the cap any more.
        if (m_state == State::kOpen && m_unitDecided && i - 3 - m_frameStart > m_maxFrame)
            giveUp();

        // The bytes up to where one of the two may happen next.
        int64_t limit = stop;
        if (!m_unitDecided)
            limit = std::min(limit, m_unitStart + kHeadReach);
        else if (m_state == State::kOpen)
            limit = std::min(limit, m_frameStart + int64_t(m_maxFrame) + 4);
        const uint8_t* p;
        int n = 0;
        if (i < end) {
            p = host.run(i, &n);
            if (!p || n <= 0)
                return;
            n = int(std::min<int64_t>(n, std::min(limit, end) - i));
        } else {
            p = kEndCode + (i - end);
            n = int(limit - i);
        }

        int zeros = m_zeros;
        int64_t start = -1;
        int k = 0;
        for (; k < n; ++k) {
            const uint8_t b = p[k];
            if (b > 1) {
                zeros = 0;
            } else if (b == 0) {
                zeros += zeros < 3 ? 1 : 0;
            } else if (zeros >= 2) {
                // 00 00 01, or 00 00 00 01: the unit begins at the first zero.
                start = i + k - zeros;
                break;
            } else {
                zeros = 0;
            }
        }
        if (start < 0) {
            m_zeros = zeros;
            m_next = i + n;
            continue;
        }
        m_zeros = 0;
        m_next = i + k + 1;
        startCode(host, start, CSvacESParser::nalType(byteAt(host, m_next, end, final)));
    }
}

void CSvacPictureScan::startCode(Host& host, int64_t start, int type)
{
    if (m_state == State::kIdle) {
        // Bytes in front of the first start code belong to no picture.
        openFrame(host, start);
    } else {
        if (!m_unitDecided)
            decideUnit(host, int(std::min<int64_t>(start - m_unitStart, kRbspWorkBytes)));
        // The frame ends here or later.
        if (m_state == State::kOpen && start - m_frameStart > m_maxFrame)
            giveUp();
    }
    m_unitStart = start;
    m_unitType = type;
    m_unitDecided = false;
}

void CSvacPictureScan::decideUnit(Host& host, int headLength)
{
    m_unitDecided = true;
    const int type = m_unitType;
    if (isSlice(type)) {
        const uint8_t* head = headLength > 0 ? host.span(m_unitStart, headLength) : nullptr;
        if (!head)
            return;
        H264SliceInfo slice;
        m_parser.ParseSlice(head, headLength, slice);
        // Only the first slice of a picture or field begins or ends one.
        if (slice.firstMb == 0)
            firstSlice(host, slice.structure, slice.subType);
        return;
    }
    if (m_state == State::kSkipping) {
        // A unit other than a slice opens the next picture's bytes: the rest
        // of the given-up picture lies behind.
        openFrame(host, m_unitStart);
        m_pendingSlices = 0;
        m_pendingStructure = 0;
        m_pendingSubType = -1;
    } else {
        closePicture(host);
    }
    if (type == kSequenceHeader) {
        const uint8_t* head = headLength > 0 ? host.span(m_unitStart, headLength) : nullptr;
        if (head) {
            SvacSpsInfo sps;
            m_parser.ParseSPS(head, headLength, sps);
            m_width = sps.width;
            m_height = sps.height;
            m_rate = sps.rate;
        }
    }
}

void CSvacPictureScan::firstSlice(Host& host, int structure, int subType)
{
    const int pending = m_pendingStructure;
    const bool ends = m_pendingSlices != 0 && (pending == 3 || pending == structure || pending == 2);
    if (m_state == State::kSkipping) {
        // The given-up picture meets the rules as if it were pending: a
        // slice that would begin the next picture ends the skip, a second
        // field that would join it is passed over with it.
        if (m_pendingSlices == 0 || ends) {
            openFrame(host, m_unitStart);
            m_pendingSlices = 1;
            m_pendingStructure = structure;
            m_pendingSubType = subType;
        } else if (pending == 1) {
            ++m_pendingSlices;
            m_pendingStructure = pending | structure;
            host.fieldJoined(m_unitStart);
        }
        return;
    }
    if (m_pendingSlices == 0) {
        m_pendingSlices = 1;
        m_pendingStructure = pending | structure;
        m_pendingSubType = subType;
        host.pictureBegun(m_unitStart);
        return;
    }
    if (ends) {
        // A whole picture ends here; a lone field, or a field followed by one
        // of its own kind, goes out marked.
        deliver(host, m_unitStart, pending == 3 ? 0 : 11);
        m_pendingSlices = 1;
        m_pendingStructure = structure;
        m_pendingSubType = subType;
        host.pictureBegun(m_unitStart);
        return;
    }
    if (pending == 1) {
        ++m_pendingSlices;
        m_pendingStructure = pending | structure;
        host.fieldJoined(m_unitStart);
    }
}

void CSvacPictureScan::closePicture(Host& host)
{
    if (m_pendingSlices == 0)
        return;
    deliver(host, m_unitStart, 0);
    m_pendingSlices = 0;
    m_pendingStructure = 0;
    m_pendingSubType = -1;
}

void CSvacPictureScan::deliver(Host& host, int64_t end, int valid)
{
    SvacPicture picture;
    picture.start = m_frameStart;
    picture.end = end;
    picture.subType = m_pendingSubType;
    picture.valid = valid;
    picture.width = m_width;
    picture.height = m_height;
    picture.rate = m_rate;
    m_frameStart = end;
    host.picture(picture);
    host.frameOpened(end);
}

void CSvacPictureScan::openFrame(Host& host, int64_t start)
{
    m_state = State::kOpen;
    m_frameStart = start;
    host.frameOpened(start);
}

void CSvacPictureScan::giveUp()
{
    SP_LOG(2, "pending frame exceeds %d bytes, dropped\n", m_maxFrame);
    // The pending picture's slices and structure stay: they decide where
    // its rest ends.
    m_state = State::kSkipping;
}

} // namespace StreamParser
} // namespace Zolva
