// CStsdBox: the sample description of an MP4 track: the codec of its first
// sample entry as the library's encode type, the picture size or the audio
// format, and the codec configuration that goes in front of key frames
// (Annex B parameter sets of "avcC" and "hvcC", the decoder-specific
// information of "esds"). Every box is read inside the entry that holds it.
#pragma once

#include <cstdint>
#include <vector>

namespace Zolva {
namespace StreamParser {

class CStsdBox {
public:
    // kind: 0 video, 1 audio, anything else reads only the header. Answers
    // the bytes the box takes (its size cut to `left`), `left` when the
    // box is too short.
    int64_t Parse(const uint8_t* box, int64_t left, int kind);

    int32_t EncodeType() const { return m_encodeType; }
    int Kind() const { return m_kind; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t SamplesPerSecond() const { return m_samplesPerSecond; }
    int32_t BitsPerSample() const { return m_bitsPerSample; }
    int32_t Channels() const { return m_channels; }
    const uint8_t* CodecData() const { return m_codec.empty() ? nullptr : m_codec.data(); }
    int CodecDataLength() const { return int(m_codec.size()); }

    // The box readers, on a box that starts at `box` and has `length` bytes
    // (its size cut to what the entry holds). GetESDSInfo answers the object
    // type indication once the decoder configuration was read (the
    // decoder-specific information appended when present), else -1.
    int GetESDSInfo(const uint8_t* box, int64_t length);
    int GetAVCCInfo(const uint8_t* box, int64_t length);
    int GetHVCCInfo(const uint8_t* box, int64_t length);

private:
    void readCodecConfiguration(const uint8_t* from, int64_t length);
    bool appendNal(const uint8_t* nal, int64_t length);

    int m_kind = -1;
    int32_t m_encodeType = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_samplesPerSecond = 0;
    int32_t m_bitsPerSample = 0;
    int32_t m_channels = 0;
    std::vector<uint8_t> m_codec;
};

} // namespace StreamParser
} // namespace Zolva
