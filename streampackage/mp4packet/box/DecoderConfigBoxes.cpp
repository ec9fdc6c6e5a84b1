#include "streampackage/mp4packet/box/DecoderConfigBoxes.h"

#include <cstring>

#include "streampackage/tool/AacConfig.h"
#include "streampackage/tool/H264Nal.h"
#include "streampackage/tool/Mpeg4Config.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

constexpr int32_t kEncodeMpeg4 = 1;
constexpr int32_t kEncodeAac = 26;
constexpr int32_t kEncodeMpegAudio = 31;

// Descriptor tag and length. The length always takes four bytes (seven bits
// each, the first three flagged as continued): 80 80 80 n for the lengths up
// to 127, which is all the sizes of the descriptor stay fixed.
uint32_t putDescriptor(CSGBuffer* b, uint8_t tag, uint32_t length)
{
    return put8(b, tag) + put8(b, uint8_t(0x80 | (length >> 21 & 0x7F))) +
           put8(b, uint8_t(0x80 | (length >> 14 & 0x7F))) + put8(b, uint8_t(0x80 | (length >> 7 & 0x7F))) +
           put8(b, uint8_t(length & 0x7F));
}

// The frame that sets a parameter-set box up: only the first one, and only
// when it has bytes.
const Mp4VideoParams* firstKeyFrame(int32_t trackType, const Mp4TrackParams* params, bool& setUp)
{
    if (!params || trackType != kTrackVideo || setUp) {
        return nullptr;
    }
    setUp = true;
    return params->video.frame ? &params->video : nullptr;
}

}  // namespace

// ---- avcC ----

int CBox_avcC::Init(int32_t trackType, const Mp4TrackParams* params)
{
    const Mp4VideoParams* frame = firstKeyFrame(trackType, params, m_setUp);
    if (!frame) {
        return 0;
    }
    const Mp4VideoParams& v = *frame;
    const int sps = findH264Sps(v.frame, v.frameLength, m_sps, sizeof(m_sps));
    if (sps > 0) {
        m_spsLength = uint32_t(sps);
        // profile_idc, the constraint flags and level_idc follow the header byte.
        if (m_spsLength >= 4) {
            m_profile = m_sps[1];
            m_compatibility = m_sps[2];
            m_level = m_sps[3];
        }
    }
    const int pps = findH264Pps(v.frame, v.frameLength, m_pps, sizeof(m_pps));
    if (pps > 0) {
        m_ppsLength = uint32_t(pps);
    }
    CalcSize();
    return 0;
}

uint32_t CBox_avcC::CalcSize()
{
    m_contentSize = 11 + m_spsLength + m_ppsLength;
    return CBox::CalcSize();
}

uint32_t CBox_avcC::WriteData(CSGBuffer* b)
{
    uint32_t n = put8(b, 1) + put8(b, m_profile) + put8(b, m_compatibility) + put8(b, m_level) + put8(b, 0xFF);
    n += put8(b, uint8_t(0xE0 | (m_spsLength ? 1 : 0))) + put16(b, uint16_t(m_spsLength));
    n += putBytes(b, m_sps, m_spsLength);
    n += put8(b, m_ppsLength ? 1 : 0) + put16(b, uint16_t(m_ppsLength));
    return n + putBytes(b, m_pps, m_ppsLength);
}

// ---- hvcC ----

int CBox_hvcC::Init(int32_t trackType, const Mp4TrackParams* params)
{
    const Mp4VideoParams* frame = firstKeyFrame(trackType, params, m_setUp);
    if (!frame) {
        return 0;
    }
    const Mp4VideoParams& v = *frame;
    int (*const finders[3])(const uint8_t*, size_t, uint8_t*, size_t) = {findHevcVps, findHevcSps, findHevcPps};
    for (int i = 0; i < 3; ++i) {
        ParameterSet& set = m_sets[i];
        const int found = finders[i](v.frame, v.frameLength, set.unit, sizeof(set.unit));
        set.length = found > 0 ? uint32_t(found) : 0;
        if (set.nalType == 33 && set.length &&
            CH265ESParser::parseSPSForHvcC(set.unit, int32_t(set.length), m_profile) != 0) {
            SP_LOG(kLogError, "Parse SPS for hvcC failed!\n");
        }
    }
    CalcSize();
    return 0;
}

uint32_t CBox_hvcC::CalcSize()
{
    m_contentSize = 23;
    for (const ParameterSet& set : m_sets) {
        if (set.length) {
            m_contentSize += 3 + 2 + set.length;
        }
    }
    return CBox::CalcSize();
}

uint32_t CBox_hvcC::WriteData(CSGBuffer* b)
{
    uint8_t arrays = 0;
    for (const ParameterSet& set : m_sets) {
        arrays += set.length ? 1 : 0;
    }
    const HvcCProfile& p = m_profile;
    uint32_t n = put8(b, 1) + put8(b, p.profile) + put32(b, p.compatibility);
    for (uint16_t word : p.constraints) {
        n += put16(b, word);
    }
    n += put8(b, p.level) + put16(b, 0xF000) + put8(b, 0xFC) + put8(b, p.chromaFormat) + put8(b, p.lumaDepth) +
         put8(b, p.chromaDepth) + put16(b, 0) + put8(b, 0x0F) + put8(b, arrays);
    for (const ParameterSet& set : m_sets) {
        if (set.length) {
            n += put8(b, set.nalType) + put16(b, 1) + put16(b, uint16_t(set.length)) +
                 putBytes(b, set.unit, set.length);
        }
    }
    return n;
}

// ---- esds ----

int CBox_esds::Init(int32_t trackType, const Mp4TrackParams* params)
{
    if (!params) {
        return 0;
    }
    m_trackType = trackType;
    if (trackType == kTrackVideo) {
        m_esId = 1;
        m_objectType = 0x20;
        m_streamType = 0x11;
        m_encodeType = params->video.encodeType;
    } else if (trackType == kTrackAudio) {
        const Mp4AudioParams& a = params->audio;
        if (a.encodeType == kEncodeAac) {
            m_objectType = 0x40;
            m_configLength = makeAacConfig(a.sampleRate, a.channels, m_config) ? 2 : 0;
        } else if (a.encodeType == kEncodeMpegAudio) {
            m_objectType = 0x69;
        } else {
            return 0;
        }
        m_esId = 2;
        m_streamType = 0x15;
        m_encodeType = a.encodeType;
    }
    CalcSize();
    return 0;
}

int CBox_esds::InputSample(int64_t, Mp4Sample* sample)
{
    if (sample && m_trackType == kTrackVideo && m_encodeType == kEncodeMpeg4 && sample->subType == 0) {
        takeVisualConfig(sample->data, sample->size);
        CalcSize();
    }
    return kSampleTaken;
}

// The headers before the first VOP (from the first visual object sequence,
// visual object, VOL, user data or GOP start code up to the VOP start code)
// are the decoder specific info.
void CBox_esds::takeVisualConfig(const uint8_t* data, uint32_t size)
{
    const Mpeg4ConfigSpan span = findMpeg4Config(data, size);
    if (span.complete) {
        const size_t length = span.end - span.begin;
        // A configuration the store cannot hold is not taken; the one
        // before it stays.
        if (length <= sizeof(m_config)) {
            std::memcpy(m_config, data + span.begin, length);
            m_configLength = uint32_t(length);
        }
    } else if (span.started) {
        m_configLength = 0;
    }
}

uint32_t CBox_esds::CalcSize()
{
    const uint32_t decoderConfig = m_configLength ? 18 + m_configLength : 13;
    const uint32_t esDescriptor = decoderConfig + 14;
    m_contentSize = esDescriptor + 9;
    return CBox::CalcSize();
}

uint32_t CBox_esds::WriteData(CSGBuffer* b)
{
    const uint32_t decoderConfig = m_configLength ? 18 + m_configLength : 13;
    uint32_t n = put32(b, 0);
    n += putDescriptor(b, 0x03, decoderConfig + 14) + put16(b, m_esId) + put8(b, 0x10);
    n += putDescriptor(b, 0x04, decoderConfig) + put8(b, m_objectType) + put8(b, m_streamType) + putZeros(b, 11);
    if (m_configLength) {
        n += putDescriptor(b, 0x05, m_configLength) + putBytes(b, m_config, m_configLength);
    }
    return n + putDescriptor(b, 0x06, 1) + put8(b, 0x02);
}

}  // namespace StreamPackage
}  // namespace Zolva
