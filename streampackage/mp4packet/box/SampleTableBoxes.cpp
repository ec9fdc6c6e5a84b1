#include "streampackage/mp4packet/box/SampleTableBoxes.h"

#include <new>

#include "streampackage/mp4packet/box/SampleEntries.h"

namespace Zolva {
namespace StreamPackage {

namespace {

bool isKeySample(int32_t subType)
{
    return subType == 0 || subType == 18 || subType == 20;
}

// The sample entry of a track, or null for a video encode type without one.
CBox* makeEntry(int32_t trackType, const Mp4TrackParams& params, int32_t variant)
{
    switch (trackType) {
    case kTrackVideo:
        switch (params.video.encodeType) {
        case 1: return new (std::nothrow) CBox_mp4v(variant);
        case 2:
        case 4: return new (std::nothrow) CBox_avc1(variant);
        case 3: return new (std::nothrow) CBox_jpeg(variant);
        case 12: return new (std::nothrow) CBox_hev1(variant);
        default: return nullptr;
        }
    case kTrackAudio:
        return new (std::nothrow) CBox_mp4a(variant);
    case kTrackData:
        return new (std::nothrow) CBox_zvav(kMp4Variant);
    default:
        return nullptr;
    }
}

}  // namespace

// ---- stsd ----

CBox_stsd::~CBox_stsd()
{
    delete m_entry;
}

int CBox_stsd::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params || m_setUp) {
        return 0;
    }
    m_entry = makeEntry(trackType, *params, m_variant);
    if (m_entry) {
        m_entry->Init(trackType, params);
    }
    m_setUp = true;
    CalcSize();
    return 0;
}

int CBox_stsd::InputSample(int64_t trackType, Mp4Sample* sample)
{
    return m_entry ? m_entry->InputSample(trackType, sample) : kSampleTaken;
}

uint32_t CBox_stsd::CalcSize()
{
    m_contentSize = 8 + (m_entry ? m_entry->CalcSize() : 0);
    return CBox::CalcSize();
}

uint32_t CBox_stsd::WriteData(CSGBuffer* buffer)
{
    uint32_t n = put32(buffer, 0) + put32(buffer, m_entry ? 1 : 0);
    if (m_entry) {
        n += m_entry->Write(buffer);
    }
    return n;
}

// ---- stts ----

int CBox_stts::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params) {
        return 0;
    }
    if (trackType == kTrackVideo && params->video.frameRate > 0) {
        m_openDelta = uint32_t(1000 / params->video.frameRate);
    } else if (trackType == kTrackAudio) {
        m_openDelta = params->audio.encodeType == 26 ? 1024 : params->audio.encodeType == 31 ? 1152 : 0;
    }
    CalcSize();
    return 0;
}

int CBox_stts::InputSample(int64_t trackType, Mp4Sample* sample)
{
    if (trackType == kTrackVideo && sample && sample->frameRate > 0) {
        const int32_t rate = sample->frameRate;
        uint32_t delta = uint32_t(1000 / rate);
        float fraction = float(m_fraction + (1000.0 / rate - delta));
        if (fraction >= 1.0f) {
            const uint32_t whole = uint32_t(fraction);
            fraction -= float(whole);
            delta += whole;
        }
        if (delta != m_openDelta) {
            if (m_openCount > 0) {
                if (!makeRoom()) {
                    return kSampleNoRoom;
                }
                m_counts.push(m_openCount);
                m_deltas.push(m_openDelta);
            }
            m_openCount = 0;
            m_openDelta = delta;
        }
        m_fraction = fraction;
    }
    ++m_openCount;
    m_duration += m_openDelta;
    CalcSize();
    return kSampleTaken;
}

uint32_t CBox_stts::CalcSize()
{
    m_contentSize = 16 + 8 * m_counts.count();
    return CBox::CalcSize();
}

uint32_t CBox_stts::WriteData(CSGBuffer* buffer)
{
    uint32_t n = put32(buffer, 0) + put32(buffer, m_counts.count() + 1);
    for (uint32_t i = 0; i < m_counts.count(); ++i) {
        n += put32(buffer, m_counts.at(i)) + put32(buffer, m_deltas.at(i));
    }
    return n + put32(buffer, m_openCount) + put32(buffer, m_openDelta);
}

// ---- stss, stsz ----

uint32_t CSampleNumberBox::CalcSize()
{
    // stsz carries a sample_size field before its count.
    m_contentSize = (m_type == kBoxStsz ? 12 : 8) + 4 * m_entries.count();
    return CBox::CalcSize();
}

uint32_t CSampleNumberBox::WriteData(CSGBuffer* buffer)
{
    uint32_t n = put32(buffer, 0);
    if (m_type == kBoxStsz) {
        n += put32(buffer, 0);
    }
    n += put32(buffer, m_entries.count());
    for (uint32_t i = 0; i < m_entries.count(); ++i) {
        n += put32(buffer, m_entries.at(i));
    }
    return n;
}

// ---- stsc ----

uint32_t CBox_stsc::WriteData(CSGBuffer* buffer)
{
    return put32(buffer, 0) + put32(buffer, 1) + put32(buffer, 1) + put32(buffer, 1) + put32(buffer, 1);
}

// ---- stco, co64 ----

uint32_t CBox_stco::CalcSize()
{
    m_contentSize = 8 + (m_type == kBoxCo64 ? 8 : 4) * m_offsets.count();
    return CBox::CalcSize();
}

uint32_t CBox_stco::WriteData(CSGBuffer* buffer)
{
    uint32_t n = put32(buffer, 0) + put32(buffer, m_offsets.count());
    for (uint32_t i = 0; i < m_offsets.count(); ++i) {
        n += m_type == kBoxCo64 ? put64(buffer, m_offsets.at(i)) : put32(buffer, uint32_t(m_offsets.at(i)));
    }
    return n;
}

// ---- stbl ----

CBox_stbl::CBox_stbl(int32_t variant)
    : CBox(kBoxStbl, variant), m_stsd(variant), m_stts(variant), m_stss(kBoxStss, variant),
      m_stsc(variant), m_stsz(kBoxStsz, variant), m_stco(variant)
{
    CalcSize();
}

int CBox_stbl::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (m_setUp) {
        return 0;
    }
    m_trackType = trackType;
    m_stsd.Init(trackType, params);
    m_stts.Init(trackType, params);
    m_setUp = true;
    CalcSize();
    return 0;
}

int CBox_stbl::InputSample(int64_t trackType, Mp4Sample* sample)
{
    if (!sample) {
        return kSampleTaken;
    }
    const bool key = m_trackType == kTrackVideo && isKeySample(sample->subType);
    // Room in every table first: a sample is in all of them or in none.
    if (!m_stts.makeRoom() || !m_stsz.makeRoom() || !m_stco.makeRoom() || (key && !m_stss.makeRoom())) {
        return kSampleNoRoom;
    }
    m_stsd.InputSample(trackType, sample);
    m_stts.InputSample(trackType, sample);
    if (key) {
        m_stss.add(m_sampleNumber);
    }
    m_stsz.add(sample->size);
    m_stco.add(is64BitVariant(m_variant) ? sample->offset : sample->offset & 0xFFFFFFFFu);
    ++m_sampleNumber;
    return kSampleTaken;
}

uint32_t CBox_stbl::CalcSize()
{
    const bool video = m_trackType == kTrackVideo;
    m_contentSize = m_stsd.CalcSize() + m_stts.CalcSize() + m_stsc.CalcSize() + m_stsz.CalcSize() +
                    m_stco.CalcSize();
    const uint32_t stss = m_stss.CalcSize();
    if (video) {
        m_contentSize += stss;
    }
    return CBox::CalcSize();
}

uint32_t CBox_stbl::WriteData(CSGBuffer* buffer)
{
    uint32_t n = m_stsd.Write(buffer) + m_stts.Write(buffer);
    if (m_trackType == kTrackVideo) {
        n += m_stss.Write(buffer);
    }
    return n + m_stsc.Write(buffer) + m_stsz.Write(buffer) + m_stco.Write(buffer);
}

}  // namespace StreamPackage
}  // namespace Zolva
