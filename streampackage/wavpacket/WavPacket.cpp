#include "streampackage/wavpacket/WavPacket.h"

#include <iterator>

#include "streampackage/tool/ByteWriter.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

const SGCapacityInfo kAudioC[] = {{14, 0, 0, 0, {}}, {16, 0, 0, 0, {}}};
const SGCapacityInfo kAudioCpp[] = {{28, 0, 0, 0, {}}, {30, 0, 0, 0, {}}};

constexpr int32_t kEncodeAlaw = 14;
constexpr int32_t kEncodePcm = 16;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatAlaw = 6;
constexpr uint32_t kDefaultRate = 8000;
constexpr uint16_t kDefaultChannels = 1;

}  // namespace

CWavPacket::CWavPacket(int32_t type, const SGCreateParam* param) : CPackage(type, param)
{
}

int CWavPacket::Init()
{
    return kSGOk;
}

int CWavPacket::Reset()
{
    return kSGOk;
}

void CWavPacket::writeHeader()
{
    uint8_t h[kHeaderSize];
    const uint16_t blockAlign = uint16_t(m_channels * (m_bits / 8));
    uint8_t* p = h;
    p += writeLE32(p, fourcc("RIFF"));
    p += writeLE32(p, uint32_t(m_total - 8));
    p += writeLE32(p, fourcc("WAVE"));
    p += writeLE32(p, fourcc("fmt "));
    p += writeLE32(p, 16);
    p += writeLE16(p, m_format);
    p += writeLE16(p, m_channels);
    p += writeLE32(p, m_sampleRate);
    p += writeLE32(p, m_sampleRate * blockAlign);
    p += writeLE16(p, blockAlign);
    p += writeLE16(p, m_bits);
    p += writeLE32(p, fourcc("data"));
    writeLE32(p, uint32_t(m_total - kHeaderSize));
    writePositioned(h, kHeaderSize, 0);
}

int CWavPacket::PackageBegin(const SGPackageParam*, Memory::CPacket*)
{
    // Until a frame says otherwise: 16-bit PCM, 8 kHz, mono.
    m_format = kFormatPcm;
    m_bits = 16;
    m_sampleRate = kDefaultRate;
    m_channels = kDefaultChannels;
    m_total = 0;
    writeHeader();
    m_total = kHeaderSize;
    m_firstFrameDone = false;
    m_started = true;
    return kSGOk;
}

int CWavPacket::InputData(SGFrameInfo* info)
{
    if (!frameDescriptorUsable(info) || !m_started) {
        return kSGBadFrame;
    }
    if (!IsSupported(info)) {
        return kSGRefused;
    }
    const uint32_t length = uint32_t(info->frame_size);
    if (m_total + length > kMaxFileSize) {
        SP_LOG(kLogError, "WAV file would pass 4 GiB.\n");
        return kSGNoMemory;
    }
    if (!m_firstFrameDone) {
        // The first frame tells the format; what it leaves out, or gives
        // beyond what the header can hold, keeps the default.
        const bool alaw = info->encode_type == kEncodeAlaw;
        m_format = alaw ? kFormatAlaw : kFormatPcm;
        m_bits = alaw ? 8 : 16;
        const int64_t bytesPerSample = m_bits / 8;
        const int64_t channels = info->channels;
        if (channels > 0 && channels * bytesPerSample <= 0xFFFF) {
            m_channels = uint16_t(channels);
        }
        const int64_t rate = info->sample_rate;
        if (rate > 0 && rate * m_channels * bytesPerSample <= 0xFFFFFFFF) {
            m_sampleRate = uint32_t(rate);
        }
        writeHeader();
        m_firstFrameDone = true;
    }
    m_total += writePositioned(info->frame_pointer, length, int64_t(m_total));
    return kSGOk;
}

int CWavPacket::PackageEnd(const SGPackageParam*, Memory::CPacket*)
{
    if (!m_started) {
        return kSGBadFrame;
    }
    writeHeader();
    return kSGOk;
}

bool CWavPacket::IsSupported(const SGFrameInfo* info)
{
    return info && info->frame_type == 2 && (info->encode_type == kEncodeAlaw || info->encode_type == kEncodePcm);
}

int CWavPacket::GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, nullptr, 0, kAudioC, int(std::size(kAudioC)), list, count, __FILE__, __LINE__);
}

int CWavPacket::GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count)
{
    return selectCapacity(kind, nullptr, 0, kAudioCpp, int(std::size(kAudioCpp)), list, count, __FILE__, __LINE__);
}

}  // namespace StreamPackage
}  // namespace Zolva
