#include "streampackage/mp4packet/box/SampleEntries.h"

#include <new>

#include "streampackage/mp4packet/box/DecoderConfigBoxes.h"

namespace Zolva {
namespace StreamPackage {

namespace {

constexpr uint32_t kVisualFields = 78;

// Every field of a visual entry up to depth; both entries end differently.
uint32_t putVisualFields(CSGBuffer* b, uint16_t width, uint16_t height)
{
    return putZeros(b, 6) + put16(b, 1) + putZeros(b, 16) + put16(b, width) + put16(b, height) +
           put32(b, 0x480000) + put32(b, 0x480000) + put32(b, 0) + put16(b, 1) + putZeros(b, 32) + put16(b, 0x0018);
}

}  // namespace

// ---- visual entries ----

CVisualSampleEntry::CVisualSampleEntry(uint32_t type, int32_t variant, CBox* child)
    : CBox(type, variant), m_child(child)
{
    CalcSize();
}

CVisualSampleEntry::~CVisualSampleEntry()
{
    delete m_child;
}

int CVisualSampleEntry::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params) {
        return 0;
    }
    m_width = uint16_t(params->video.width);
    m_height = uint16_t(params->video.height);
    if (m_child) {
        m_child->Init(trackType, params);
    }
    CalcSize();
    return 0;
}

int CVisualSampleEntry::InputSample(int64_t trackType, Mp4Sample* sample)
{
    return m_child ? m_child->InputSample(trackType, sample) : kSampleTaken;
}

uint32_t CVisualSampleEntry::CalcSize()
{
    m_contentSize = kVisualFields + (m_child ? m_child->CalcSize() : 0);
    return CBox::CalcSize();
}

uint32_t CVisualSampleEntry::WriteData(CSGBuffer* b)
{
    return putVisualFields(b, m_width, m_height) + put16(b, 0xFFFF) + (m_child ? m_child->Write(b) : 0);
}

CBox_avc1::CBox_avc1(int32_t variant)
    : CVisualSampleEntry(kBoxAvc1, variant, new (std::nothrow) CBox_avcC(variant))
{
}

CBox_hev1::CBox_hev1(int32_t variant)
    : CVisualSampleEntry(kBoxHev1, variant, new (std::nothrow) CBox_hvcC(variant))
{
}

CBox_mp4v::CBox_mp4v(int32_t variant)
    : CVisualSampleEntry(kBoxMp4v, variant, new (std::nothrow) CBox_esds(variant))
{
}

CBox_jpeg::CBox_jpeg(int32_t variant) : CVisualSampleEntry(kBoxJpeg, variant, nullptr) {}

uint32_t CBox_zvav::WriteData(CSGBuffer* b)
{
    return putVisualFields(b, 0, 0) + put8(b, 0xFF);
}

// ---- mp4a ----

CBox_mp4a::CBox_mp4a(int32_t variant) : CBox(kBoxMp4a, variant)
{
    if (variant == kWaveInnerVariant) {
        m_child = nullptr;
    } else if (isMovVariant(variant)) {
        m_child = new (std::nothrow) CBox_wave(variant);
    } else {
        m_child = new (std::nothrow) CBox_esds(variant);
    }
    CalcSize();
}

CBox_mp4a::~CBox_mp4a()
{
    delete m_child;
}

uint32_t CBox_mp4a::fieldBytes() const
{
    if (m_variant == kWaveInnerVariant) {
        return 4;
    }
    return isMovVariant(m_variant) ? 44 : 28;
}

int CBox_mp4a::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params) {
        return 0;
    }
    m_channels = uint16_t(params->audio.channels);
    m_sampleSize = uint16_t(params->audio.bitsPerSample);
    m_sampleRate = uint32_t(params->audio.sampleRate);
    if (m_child) {
        m_child->Init(trackType, params);
    }
    CalcSize();
    return 0;
}

int CBox_mp4a::InputSample(int64_t trackType, Mp4Sample* sample)
{
    return m_child ? m_child->InputSample(trackType, sample) : kSampleTaken;
}

uint32_t CBox_mp4a::CalcSize()
{
    m_contentSize = fieldBytes() + (m_child ? m_child->CalcSize() : 0);
    return CBox::CalcSize();
}

uint32_t CBox_mp4a::WriteData(CSGBuffer* b)
{
    if (m_variant == kWaveInnerVariant) {
        return putZeros(b, 4);
    }
    const bool mov = isMovVariant(m_variant);
    uint32_t n = putZeros(b, 6) + put16(b, 1) + put16(b, mov ? 1 : 0) + put16(b, 0) + put32(b, 0) +
                 put16(b, m_channels) + put16(b, m_sampleSize) + put16(b, mov ? 0xFFFE : 0) + put16(b, 0) +
                 put32(b, (m_sampleRate & 0xFFFF) << 16);
    if (mov) {
        n += put32(b, 1024) + put32(b, 0) + put32(b, 0) + put32(b, 2);
    }
    return n + (m_child ? m_child->Write(b) : 0);
}

// ---- frma, wave ----

uint32_t CBox_frma::WriteData(CSGBuffer* b)
{
    return putFourcc(b, "mp4a");
}

CBox_wave::CBox_wave(int32_t variant)
    : CBox(kBoxWave, variant), m_frma(variant), m_inner(new (std::nothrow) CBox_mp4a(kWaveInnerVariant)),
      m_esds(new (std::nothrow) CBox_esds(kMp4Variant))
{
    CalcSize();
}

CBox_wave::~CBox_wave()
{
    delete m_inner;
    delete m_esds;
}

int CBox_wave::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (m_inner) {
        m_inner->Init(trackType, params);
    }
    m_frma.Init(trackType, params);
    if (m_esds) {
        m_esds->Init(trackType, params);
    }
    CalcSize();
    return 0;
}

uint32_t CBox_wave::CalcSize()
{
    m_contentSize = m_frma.CalcSize() + (m_inner ? m_inner->CalcSize() : 0) + (m_esds ? m_esds->CalcSize() : 0);
    return CBox::CalcSize();
}

uint32_t CBox_wave::WriteData(CSGBuffer* b)
{
    return m_frma.Write(b) + (m_inner ? m_inner->Write(b) : 0) + (m_esds ? m_esds->Write(b) : 0);
}

}  // namespace StreamPackage
}  // namespace Zolva
