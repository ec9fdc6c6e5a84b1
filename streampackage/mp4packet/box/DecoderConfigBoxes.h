// The decoder configurations below the sample entries: `avcC` and `hvcC`
// with the parameter sets of the first key frame, and `esds` with the
// elementary stream descriptor of MPEG-4 Visual and of AAC or MPEG audio.
// Each keeps what it takes in a store of 256 bytes.
#pragma once

#include "streampackage/mp4packet/box/Box.h"
#include "streampackage/tool/H265ESParser.h"

namespace Zolva {
namespace StreamPackage {

constexpr size_t kConfigStoreSize = 256;

class CBox_avcC : public CBox
{
public:
    explicit CBox_avcC(int32_t variant) : CBox(kBoxAvcC, variant) { CalcSize(); }
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

private:
    uint8_t m_profile = 77;
    uint8_t m_compatibility = 0x40;
    uint8_t m_level = 30;
    uint8_t m_sps[kConfigStoreSize];
    uint8_t m_pps[kConfigStoreSize];
    uint32_t m_spsLength = 0;  // 0: none
    uint32_t m_ppsLength = 0;
};

class CBox_hvcC : public CBox
{
public:
    explicit CBox_hvcC(int32_t variant) : CBox(kBoxHvcC, variant) { CalcSize(); }
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

private:
    // VPS, SPS, PPS in this order; a unit and its 2-byte length fill at most
    // the 256-byte store.
    struct ParameterSet
    {
        uint8_t nalType;
        uint8_t unit[kConfigStoreSize - 2];
        uint32_t length;  // 0: none found
    };
    ParameterSet m_sets[3] = {{32, {}, 0}, {33, {}, 0}, {34, {}, 0}};
    HvcCProfile m_profile;
};

class CBox_esds : public CBox
{
public:
    explicit CBox_esds(int32_t variant) : CBox(kBoxEsds, variant) { CalcSize(); }
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    // MPEG-4 Visual I frames renew the decoder specific info.
    int InputSample(int64_t trackType, Mp4Sample* sample) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

private:
    void takeVisualConfig(const uint8_t* data, uint32_t size);

    int32_t m_trackType = 0;
    int32_t m_encodeType = 0;
    uint16_t m_esId = 0;
    uint8_t m_objectType = 0;
    uint8_t m_streamType = 0;
    uint8_t m_config[kConfigStoreSize];  // decoder specific info
    uint32_t m_configLength = 0;
};

}  // namespace StreamPackage
}  // namespace Zolva
