#include "mediaparser/streamanalzyer/tsstream/TSStream.h"

#include <new>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/H265ESParser.h"
#include "mediaparser/esparse/MPEG2ESParser.h"
#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/utils/Checksum.h"
#include "mediaparser/utils/ParserLog.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kPacket = CTSStream::kPacketSize;
constexpr uint8_t kSync = 0x47;
constexpr int kTableError = 9;

bool payloadUnitStart(const uint8_t* packet)
{
    return (packet[1] & 0x40) != 0;
}

int adaptationFieldControl(const uint8_t* packet)
{
    return (packet[3] >> 4) & 3;
}

// Where a table section begins in its packet; the packet's length when
// the headers in front of it leave nothing.
int sectionStart(const uint8_t* packet)
{
    int o = 4;
    if (adaptationFieldControl(packet) == 3)
        o += packet[4] + 1;
    if (o < kPacket && payloadUnitStart(packet))
        o += packet[o] + 1;
    return o < kPacket ? o : kPacket;
}

uint16_t field12(const uint8_t* p)
{
    return getBitField16(p, 4, 16);
}

} // namespace

CTsChnStream::CTsChnStream(int32_t program, int32_t pid, int32_t index)
    : m_pid(pid), m_index(index), m_program(program)
{
}

CTsChnStream::~CTsChnStream() = default;

void CTsChnStream::setParser()
{
    m_parser.reset();
    if (m_frameType != 1)
        return;
    switch (m_encodeType) {
    case kEncodeMPEG4: m_parser.reset(new (std::nothrow) CMPEG4ESParser()); break;
    case kEncodeH264: m_parser.reset(new (std::nothrow) CH264ESParser()); break;
    case kEncodeH265: m_parser.reset(new (std::nothrow) CH265ESParser()); break;
    case kEncodeMPEG2: m_parser.reset(new (std::nothrow) CMPEG2ESParser()); break;
    default: break;
    }
}

int CTsChnStream::init(int32_t frameType, int32_t encodeType, IFrameCallBack* sink, int64_t* collected)
{
    m_frameType = frameType;
    m_encodeType = encodeType;
    m_sink = sink;
    m_collected = collected;
    // The frame buffer grows with what arrives: a map that names many PIDs
    // costs no memory for them up front.
    setParser();
    return kSPOk;
}

void CTsChnStream::clearCollected()
{
    if (m_collected)
        *m_collected -= m_frame.size();
    m_frame.reset();
    m_searchedUpTo = 0;
}

void CTsChnStream::Update(int32_t frameType, int32_t encodeType)
{
    if (frameType == m_frameType) {
        if (frameType == 1 && encodeType != m_encodeType) {
            SP_LOG(3, "Video EncodeType %d changed to %d\n", m_encodeType, encodeType);
            clearCollected();
            m_parser.reset();
        }
        m_encodeType = encodeType;
    } else {
        SP_LOG(3, "Video FrameType %d changed to %d\n", m_frameType, frameType);
        clearCollected();
        if (frameType == 2)
            m_parser.reset();
        if (frameType == 1 || frameType == 2) {
            m_frameType = frameType;
            m_encodeType = encodeType;
        }
    }
    if (m_frameType == 1 && !m_parser)
        setParser();
}

int CTsChnStream::collect(const uint8_t* data, int length)
{
    if (length <= 0)
        return kSPOk;
    const int64_t all = m_collected ? *m_collected : 0;
    if (int64_t(m_frame.size()) + length > kMaxCollected || all + length > kMaxCollectedAll) {
        SP_LOG(2, "PID %d collected %d bytes without a frame, dropped.\n", m_pid, m_frame.size());
        clearCollected();
    }
    if (m_frame.append(data, length, false) != kSPOk)
        return kSPNoMemory;
    if (m_collected)
        *m_collected += length;
    return kSPOk;
}

int CTsChnStream::onPacket(int32_t pid, const uint8_t* packet, int length, const SPCalendar& privateTime)
{
    if (!packet || length != kPacket || pid != m_pid)
        return kSPBadParam;
    const int counter = packet[3] & 0x0F;
    if (!m_started || counter != m_expectedCounter % 16)
        m_expectedCounter = counter + 1;
    else
        ++m_expectedCounter;

    const uint8_t* payload = nullptr;
    int size = 0;
    const int control = adaptationFieldControl(packet);
    if (control == 1) {
        payload = packet + 4;
        size = kPacket - 4;
    } else if (control == 3 && packet[4] < 183) {
        payload = packet + 5 + packet[4];
        size = 183 - packet[4];
    }
    if (!payload)
        return kSPOk;

    if (payloadUnitStart(packet) && parsePESHeader(payload, size, &m_new) == 0) {
        m_started = true;
        if (m_current.pts < m_new.pts)
            m_ptsRate = int32_t((900000 / (m_new.pts - m_current.pts) + 5) / 10);
        if (m_frame.size() > 0)
            buildFrame(m_ptsRate, pesTimeMs(m_current.fullPts), &privateTime, false);
        int r = kSPOk;
        // A header that does not end inside this packet adds nothing.
        if (int64_t(m_new.headerLength) <= size)
            r = collect(payload + m_new.headerLength, size - int(m_new.headerLength));
        m_current = m_new;
        m_new = PESHeaderInfo();
        return r;
    }
    return m_started ? collect(payload, size) : kSPOk;
}

void CTsChnStream::buildFrame(int32_t rateHint, int32_t timestamp, const SPCalendar* privateTime, bool flushing)
{
    SP_FRAME_INFO info{};
    info.streamtype = 12;
    info.frameptr = info.bodyptr = m_frame.data();
    info.framedatalen = info.framebodylen = m_frame.size();
    info.timestamp = timestamp;
    if (privateTime)
        setFrameCalendar(info, *privateTime);
    info.programnumber = uint16_t(m_program);
    info.encodetype = m_encodeType;
    if (m_frameType == 2) {
        info.frametype = 2;
        info.channels = 1;
        info.bitspersample = 16;
        info.samplespersec = 16000;
        info.bitspersec = 16000;
        if (m_encodeType == 14 || m_encodeType == 22)
            info.samplespersec = 8000;
        else if (m_encodeType == 26)
            readADTSHeader(m_frame.data(), m_frame.size(), info.samplespersec, info.channels);
    } else {
        info.frametype = 1;
        info.deinterlace = 2;
        if (m_parser) {
            // Nothing of a picture yet: the next PES joins these bytes.
            if (!flushing) {
                const int from = m_searchedUpTo > 4 ? m_searchedUpTo - 4 : 0;
                if (!m_parser->HasPicture(m_frame.data() + from, m_frame.size() - from)) {
                    m_searchedUpTo = m_frame.size();
                    return;
                }
            }
            info.framesubtype = -1;
            m_parser->ParseFrame(m_frame.data(), m_frame.size(), info);
            if (flushing || info.framesubtype == -1)
                info.framesubtype = m_parser->GetFrameType(m_frame.data(), m_frame.size());
            info.encodetype = m_parser->GetEncodeType();
            if (info.encodetype != kEncodeMPEG2 && rateHint > 0 && (flushing || info.rate <= 0))
                info.rate = rateHint;
            if (info.rate == 0)
                info.rate = 25;
        }
        fillFrameInfo(&info);
        info.macurchannel = uint8_t(m_index);
    }
    if (m_current.payloadLength != 0 && m_current.payloadLength != m_frame.size())
        SP_LOG(3, "TS PES error len, payload %d, frame %d\n", m_current.payloadLength, m_frame.size());
    info.frameseq = nextCounterValue();
    if (m_sink)
        m_sink->OnFrame(&info, nullptr);
    clearCollected();
}

void CTsChnStream::flush()
{
    if (m_frame.size() > 0)
        buildFrame(m_ptsRate, pesTimeMs(m_current.fullPts), nullptr, true);
}

CTSStream::CTSStream() = default;

CTSStream::~CTSStream()
{
    ClearStreamMap();
}

void CTSStream::ClearStreamMap()
{
    m_streamMap.clear();
}

bool CTSStream::IsFrameHeader(uint32_t window)
{
    if ((window >> 24) != kSync)
        return false;
    m_lastHeader = window;
    return true;
}

int CTSStream::GetEncodeType(uint8_t streamType, int32_t& frameType, int32_t& encodeType)
{
    static const struct {
        uint8_t streamType;
        int32_t frameType;
        int32_t encodeType;
    } kTypes[] = {
        {0x02, 1, kEncodeMPEG2}, {0x03, 2, 31}, {0x04, 2, 31},         {0x0F, 2, 26},        {0x10, 1, kEncodeMPEG4},
        {0x1B, 1, kEncodeH264},  {0x20, 1, kEncodeH264}, {0x21, 1, 6}, {0x24, 1, kEncodeH265}, {0x90, 2, 14},
        {0x91, 2, 22},           {0x92, 2, 34},
    };
    for (const auto& t : kTypes) {
        if (t.streamType == streamType) {
            frameType = t.frameType;
            encodeType = t.encodeType;
            return kSPOk;
        }
    }
    SP_LOG(2, "Ts StreamType %d is invailed\n", streamType);
    if (streamType >= 0x80 && streamType <= 0xFE) {
        frameType = 2;
        encodeType = 0;
        return kSPOk;
    }
    return kSPBadParam;
}

int CTSStream::AddStream(int32_t program, int32_t pid, int32_t frameType, int32_t encodeType, int32_t index)
{
    auto it = m_streamMap.find(uint16_t(pid));
    if (it != m_streamMap.end()) {
        it->second->Update(frameType, encodeType);
        return kSPOk;
    }
    SP_LOG(6, "New CTsChnStream, Program %d, PID %d, Stream %d, FrameType %d\n", program, pid, index, frameType);
    std::unique_ptr<CTsChnStream> channel(new (std::nothrow) CTsChnStream(program, pid, index));
    if (!channel || channel->init(frameType, encodeType, this, &m_collected) != kSPOk)
        return kSPNoMemory;
    try {
        m_streamMap.emplace(uint16_t(pid), std::move(channel));
    } catch (const std::bad_alloc&) {
        return kSPNoMemory;
    }
    return kSPOk;
}

int CTSStream::ParseData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    m_frameCallBack = sink;
    int kept = 0;
    BeginParse();
    const int total = data->size();
    int pos = 0;
    while (pos + kPacket < total) {
        if (data->byteAt(pos) != kSync) {
            kept = pos;
            ++pos;
            continue;
        }
        SP_FRAME_INFO record{};
        record.streamtype = 12;
        record.framebodylen = record.framedatalen = kPacket;
        const uint16_t pid = uint16_t((data->byteAt(pos + 1) & 0x1F) << 8 | data->byteAt(pos + 2));
        const uint8_t counter = data->byteAt(pos + 3) & 0x0F;
        if (data->byteAt(pos + kPacket) == kSync) {
            m_continuity[pid] = counter;
        } else {
            int k = 1;
            while (k < kPacket && !(data->byteAt(pos + k) == kSync && data->byteAt(pos + k + kPacket) == kSync))
                ++k;
            if (k < kPacket) {
                SP_LOG(3, "Ts Packet is not full %d \n", k);
                pos += k;
                kept = pos;
                continue;
            }
            auto it = m_continuity.find(pid);
            if (it == m_continuity.end()) {
                SP_LOG(2, "Ts Packet Unknown PID\n");
                kept = pos;
                ++pos;
                continue;
            }
            if (counter != (it->second + 1) % 16) {
                SP_LOG(2, "Ts Packet Not continue\n");
                kept = pos;
                ++pos;
                continue;
            }
            it->second = counter;
        }
        uint8_t* p = data->getPointer(pos, kPacket);
        record.frameptr = record.bodyptr = p;
        data->markFrame(pos, pos);
        pos += kPacket;
        kept = pos;
        if (p)
            DeliverFrame(&record, nullptr);
    }
    EndParse();
    return data->consume(kept);
}

void CTSStream::DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (info && info->streamtype == 12)
        processPacket(*info);
}

int CTSStream::processPacket(const SP_FRAME_INFO& record)
{
    if (record.valid != 0 || !record.frameptr)
        return -1;
    const uint8_t* packet = record.frameptr;
    const uint16_t pid = getBitField16(packet + 1, 3, 16);
    if (pid == 0)
        return parsePAT(packet);
    if (m_pmtMap.count(pid))
        return parsePMT(pid, packet);
    auto it = m_streamMap.find(pid);
    if (it != m_streamMap.end())
        return it->second->onPacket(pid, packet, kPacket, m_privateTime);
    return kSPOk;
}

int CTSStream::parsePAT(const uint8_t* packet)
{
    const int o = sectionStart(packet);
    if (o + 8 > kPacket)
        return kSPOk;
    const int sectionLength = field12(packet + o + 1);
    const int entries = sectionLength >= 9 ? (sectionLength - 9) / 4 : 0;
    // The section is read from this packet only.
    for (int i = 0, e = o + 8; i < entries && e + 4 <= kPacket; ++i, e += 4) {
        const uint16_t program = readBE16(packet + e);
        const uint16_t pmtPid = getBitField16(packet + e + 2, 3, 16);
        try {
            m_pmtMap[pmtPid] = program;
        } catch (const std::bad_alloc&) {
            return kSPNoMemory;
        }
    }
    m_patSeen = true;
    return kSPOk;
}

int CTSStream::parsePMT(uint16_t pid, const uint8_t* packet)
{
    if (!m_patSeen)
        return kTableError;
    const uint16_t program = m_pmtMap[pid];
    const int o = sectionStart(packet);
    if (o + 12 > kPacket || packet[o] != 2)
        return kTableError;
    const int sectionLength = field12(packet + o + 1);
    const int infoLength = field12(packet + o + 10);
    const int descriptors = o + 12;
    if (infoLength >= 8 && descriptors + 8 <= kPacket && packet[descriptors] == 0xFF &&
        packet[descriptors + 1] == 6) {
        const uint8_t* d = packet + descriptors;
        m_privateTime.year = d[2] + 2000;
        m_privateTime.month = d[3];
        m_privateTime.day = d[4];
        m_privateTime.hour = d[5];
        m_privateTime.minute = d[6];
        m_privateTime.second = d[7];
        m_privateTime.millisecond = 0;
    }
    // The entries, as far as this packet holds them.
    const int start = descriptors + infoLength;
    int end = start + sectionLength - infoLength - 13;
    if (end > kPacket)
        end = kPacket;
    int32_t videos = 0, audios = 0;
    int result = kSPOk;
    for (int e = start; e + 5 <= end;) {
        const uint8_t streamType = packet[e];
        const uint16_t esPid = getBitField16(packet + e + 1, 3, 16);
        const int esInfo = field12(packet + e + 3);
        e += 5 + esInfo;
        int32_t frameType = 0, encodeType = 0;
        if (GetEncodeType(streamType, frameType, encodeType) != kSPOk)
            continue;
        const int32_t index = frameType == 1 ? videos++ : audios++;
        if (AddStream(program, esPid, frameType, encodeType, index) != kSPOk)
            result = kSPNoMemory;
    }
    try {
        programeInfo& info = m_programMap[program];
        info.pmtPid = pid;
        info.program = program;
        info.videoCount = videos;
        info.audioCount = audios;
    } catch (const std::bad_alloc&) {
        return kSPNoMemory;
    }
    return result;
}

int CTSStream::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*)
{
    if (!info)
        return kSPBadParam;
    if (!m_frameCallBack) {
        SP_LOG(2, "frameCallBack is empty\n");
        return 1;
    }
    info->programcount = uint16_t(m_pmtMap.size());
    const programeInfo& program = m_programMap[info->programnumber];
    info->matotalchannels = uint8_t(info->frametype == 1 ? program.videoCount : program.audioCount);
    uint8_t* copy = m_frameCopies.pushCopy(info->frameptr, info->framedatalen);
    if (!copy)
        return kSPNoMemory;
    info->frameptr = info->bodyptr = copy;
    m_frameCallBack->OnFrame(info, nullptr);
    return kSPOk;
}

int CTSStream::FlushData(CLogicData* data, IFrameCallBack* sink)
{
    if (!data || !sink)
        return kSPBadParam;
    // A sync byte behind the last packet lets the loop take it.
    static const uint8_t kTail[kPacket] = {kSync};
    if (data->setInput(kTail, kPacket) == kSPOk)
        ParseData(data, sink);
    m_frameCallBack = sink;
    for (auto& channel : m_streamMap)
        channel.second->flush();
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
