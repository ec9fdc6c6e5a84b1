#include "streampackage/mp4packet/box/MovieBoxes.h"

#include <cstring>

#include "streampackage/tool/AacConfig.h"

namespace Zolva {
namespace StreamPackage {

namespace {

constexpr uint32_t kMovieTimescale = 1000;
constexpr int32_t kEncodeAac = 26;

// Milliseconds of a duration in the track's timescale, truncated.
uint32_t toMilliseconds(uint64_t duration, uint32_t timescale)
{
    const double ms = double(duration) / double(timescale) * 1000.0;
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(ms);
}

}  // namespace

void stripAdtsHeader(Mp4Sample& sample)
{
    if (!sample.data || sample.size < kAdtsHeaderSize || sample.data[0] != 0xFF ||
        (sample.data[1] & 0xF1) != 0xF1) {
        return;
    }
    const uint32_t frameLength = adtsFrameLength(sample.data, sample.size);
    uint32_t payload = sample.size - uint32_t(kAdtsHeaderSize);
    if (frameLength >= kAdtsHeaderSize && frameLength - kAdtsHeaderSize < payload) {
        payload = frameLength - uint32_t(kAdtsHeaderSize);
    }
    sample.data += kAdtsHeaderSize;
    sample.size = payload;
}

// ---- mvhd ----

CBox_mvhd::CBox_mvhd(int32_t variant) : CBox(kBoxMvhd, variant), m_time(boxTime())
{
    m_contentSize = 100;
    CalcSize();
}

int CBox_mvhd::Init(int32_t trackCount, const Mp4TrackParams*)
{
    m_nextTrack = uint32_t(trackCount) + 1;
    CalcSize();
    return 0;
}

uint32_t CBox_mvhd::WriteData(CSGBuffer* b)
{
    return put32(b, 0) + put32(b, m_time) + put32(b, m_time) + put32(b, kMovieTimescale) + put32(b, m_duration) +
           put32(b, 0x10000) + put16(b, 0x0100) + putZeros(b, 10) + putMatrix(b) + putZeros(b, 24) +
           put32(b, m_nextTrack);
}

// ---- tkhd ----

CBox_tkhd::CBox_tkhd(int32_t variant) : CBox(kBoxTkhd, variant)
{
    m_contentSize = 84;
    CalcSize();
}

int CBox_tkhd::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params || m_setUp) {
        return 0;
    }
    m_trackType = trackType;
    m_time = boxTime();
    if (trackType == kTrackVideo) {
        m_width = uint32_t(params->video.width) << 16;
        m_height = uint32_t(params->video.height) << 16;
    }
    m_setUp = true;
    CalcSize();
    return 0;
}

uint32_t CBox_tkhd::WriteData(CSGBuffer* b)
{
    const bool media = m_trackType == kTrackVideo || m_trackType == kTrackAudio;
    return put8(b, 0) + put24(b, media ? 0xF : 0) + put32(b, m_time) + put32(b, m_time) +
           put32(b, uint32_t(m_trackType)) + put32(b, 0) + put32(b, m_duration) + putZeros(b, 8) + put16(b, 0) +
           put16(b, 0) + put16(b, m_trackType == kTrackAudio ? 0x0100 : 0) + put16(b, 0) + putMatrix(b) +
           put32(b, m_width) + put32(b, m_height);
}

// ---- mdhd ----

CBox_mdhd::CBox_mdhd(int32_t variant) : CBox(kBoxMdhd, variant), m_time(boxTime())
{
    m_contentSize = 24;
    CalcSize();
}

int CBox_mdhd::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params) {
        return 0;
    }
    m_timescale = trackType == kTrackVideo   ? kMovieTimescale
                  : trackType == kTrackAudio ? uint32_t(params->audio.sampleRate)
                                             : 0;
    CalcSize();
    return 0;
}

uint32_t CBox_mdhd::WriteData(CSGBuffer* b)
{
    return put32(b, 0) + put32(b, m_time) + put32(b, m_time) + put32(b, m_timescale) +
           put32(b, uint32_t(m_duration)) + put16(b, 0x55C4) + put16(b, 0);
}

// ---- hdlr ----

int CBox_hdlr::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params || m_setUp) {
        return 0;
    }
    switch (trackType) {
    case kTrackVideo:
        m_handler = "vide";
        m_name = "VideoHandler";
        break;
    case kTrackAudio:
        m_handler = "soun";
        m_name = "SoundHandler";
        break;
    case kTrackData:
        m_handler = "ZVAV";
        m_name = "ZVAVExtHandler";
        break;
    default:
        return 0;
    }
    m_contentSize = uint32_t(24 + strlen(m_name) + 1);
    m_setUp = true;
    CalcSize();
    return 0;
}

uint32_t CBox_hdlr::WriteData(CSGBuffer* b)
{
    if (!m_setUp) {
        return 0;
    }
    return put32(b, 0) + put32(b, 0) + putFourcc(b, m_handler) + putZeros(b, 12) +
           putBytes(b, m_name, strlen(m_name) + 1);
}

// ---- vmhd, smhd, url, dref, dinf ----

uint32_t CBox_vmhd::WriteData(CSGBuffer* b)
{
    return put32(b, 1) + put16(b, 0) + putZeros(b, 6);
}

uint32_t CBox_smhd::WriteData(CSGBuffer* b)
{
    return put32(b, 0) + put16(b, 0) + put16(b, 0);
}

uint32_t CBox_url::WriteData(CSGBuffer* b)
{
    return put32(b, 1);
}

uint32_t CBox_dref::CalcSize()
{
    m_contentSize = 8 + m_url.CalcSize();
    return CBox::CalcSize();
}

uint32_t CBox_dref::WriteData(CSGBuffer* b)
{
    return put32(b, 0) + put32(b, 1) + m_url.Write(b);
}

int CBox_dinf::Init(int32_t, const Mp4TrackParams* params)
{
    if (params) {
        m_dref.CalcSize();
        CalcSize();
    }
    return 0;
}

uint32_t CBox_dinf::CalcSize()
{
    m_contentSize = m_dref.CalcSize();
    return CBox::CalcSize();
}

uint32_t CBox_dinf::WriteData(CSGBuffer* b)
{
    return m_dref.Write(b);
}

// ---- minf ----

CBox_minf::CBox_minf(int32_t variant)
    : CBox(kBoxMinf, variant), m_vmhd(variant), m_smhd(variant), m_dinf(variant), m_stbl(variant)
{
    CalcSize();
}

CBox* CBox_minf::mediaHeader()
{
    if (m_trackType == kTrackVideo) {
        return &m_vmhd;
    }
    if (m_trackType == kTrackAudio) {
        return &m_smhd;
    }
    return nullptr;
}

int CBox_minf::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params) {
        return 0;
    }
    m_trackType = trackType;
    m_dinf.Init(trackType, params);
    m_stbl.Init(trackType, params);
    CalcSize();
    return 0;
}

int CBox_minf::InputSample(int64_t trackType, Mp4Sample* sample)
{
    return m_stbl.InputSample(trackType, sample);
}

uint32_t CBox_minf::CalcSize()
{
    CBox* header = mediaHeader();
    m_contentSize = m_stbl.CalcSize() + m_dinf.CalcSize() + (header ? header->CalcSize() : 0);
    return CBox::CalcSize();
}

uint32_t CBox_minf::WriteData(CSGBuffer* b)
{
    CBox* header = mediaHeader();
    return (header ? header->Write(b) : 0) + m_dinf.Write(b) + m_stbl.Write(b);
}

// ---- mdia ----

CBox_mdia::CBox_mdia(int32_t variant) : CBox(kBoxMdia, variant), m_mdhd(variant), m_hdlr(variant), m_minf(variant)
{
    CalcSize();
}

int CBox_mdia::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params) {
        return 0;
    }
    m_mdhd.Init(trackType, params);
    m_hdlr.Init(trackType, params);
    m_minf.Init(trackType, params);
    CalcSize();
    return 0;
}

int CBox_mdia::InputSample(int64_t trackType, Mp4Sample* sample)
{
    return m_minf.InputSample(trackType, sample);
}

uint32_t CBox_mdia::CalcSize()
{
    const uint32_t minf = m_minf.CalcSize();
    m_mdhd.SetDuration(m_minf.MediaDuration());
    m_contentSize = m_mdhd.CalcSize() + m_hdlr.CalcSize() + minf;
    return CBox::CalcSize();
}

uint32_t CBox_mdia::WriteData(CSGBuffer* b)
{
    return m_mdhd.Write(b) + m_hdlr.Write(b) + m_minf.Write(b);
}

// ---- trak ----

CBox_trak::CBox_trak(int32_t variant) : CBox(kBoxTrak, variant), m_tkhd(variant), m_mdia(variant)
{
    CalcSize();
}

int CBox_trak::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params || m_setUp) {
        return 0;
    }
    m_trackType = trackType;
    if (trackType == kTrackVideo) {
        m_encodeType = params->video.encodeType;
        m_timescale = kMovieTimescale;
    } else if (trackType == kTrackAudio) {
        m_encodeType = params->audio.encodeType;
        m_timescale = uint32_t(params->audio.sampleRate);
    }
    m_tkhd.Init(trackType, params);
    m_mdia.Init(trackType, params);
    m_setUp = true;
    CalcSize();
    return 0;
}

int CBox_trak::InputSample(int64_t trackType, Mp4Sample* sample)
{
    if (!m_setUp || !sample) {
        return kSampleTaken;
    }
    if (m_trackType == kTrackAudio && m_encodeType == kEncodeAac) {
        stripAdtsHeader(*sample);
    }
    return m_mdia.InputSample(trackType, sample);
}

uint32_t CBox_trak::CalcSize()
{
    const uint32_t mdia = m_mdia.CalcSize();
    m_mediaDuration = m_mdia.MediaDuration();
    if (m_timescale != 0) {
        m_tkhd.SetDuration(toMilliseconds(m_mediaDuration, m_timescale));
    }
    m_contentSize = m_tkhd.CalcSize() + mdia;
    return CBox::CalcSize();
}

uint32_t CBox_trak::WriteData(CSGBuffer* b)
{
    return m_tkhd.Write(b) + m_mdia.Write(b);
}

// ---- moov ----

CBox_moov::CBox_moov(int32_t variant)
    : CBox(kBoxMoov, variant), m_mvhd(variant),
      m_tracks{CBox_trak(variant), CBox_trak(variant), CBox_trak(variant)}
{
    CalcSize();
}

int CBox_moov::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params || trackType < 1 || trackType > kTracks) {
        return 0;
    }
    CBox_trak& track = m_tracks[trackType - 1];
    if (track.SetUp()) {
        return 0;
    }
    track.Init(trackType, params);
    ++m_trackCount;
    m_mvhd.Init(int32_t(m_trackCount), nullptr);
    CalcSize();
    return 0;
}

int CBox_moov::InputSample(int64_t trackType, Mp4Sample* sample)
{
    if (trackType < 1 || trackType > kTracks) {
        return kSampleTaken;
    }
    const int result = m_tracks[trackType - 1].InputSample(trackType, sample);
    CalcSize();
    return result;
}

uint32_t CBox_moov::CalcSize()
{
    uint32_t tracks = 0;
    for (CBox_trak& track : m_tracks) {
        if (!track.SetUp()) {
            continue;
        }
        tracks += track.CalcSize();
        if (track.Timescale() != 0) {
            const uint32_t ms = toMilliseconds(track.MediaDuration(), track.Timescale());
            if (ms > m_duration) {
                m_duration = ms;
            }
        }
    }
    m_mvhd.SetDuration(m_duration);
    m_contentSize = m_mvhd.CalcSize() + tracks;
    return CBox::CalcSize();
}

uint32_t CBox_moov::WriteData(CSGBuffer* b)
{
    uint32_t n = m_mvhd.Write(b);
    for (CBox_trak& track : m_tracks) {
        if (track.SetUp()) {
            n += track.Write(b);
        }
    }
    return n;
}

}  // namespace StreamPackage
}  // namespace Zolva
