// The sample entries of `stsd`: the visual entries `avc1`, `hev1`, `mp4v`
// and `jpeg`, the sound entry `mp4a` (with `esds`, or in QuickTime files the
// `wave` box holding `frma`, an inner `mp4a` and `esds`), and the maker's
// private `ZVAV` entry of the data track.
#pragma once

#include "streampackage/mp4packet/box/Box.h"

namespace Zolva {
namespace StreamPackage {

// The 78 bytes of a visual sample entry, then the decoder configuration box
// (none for JPEG), which the entry owns.
class CVisualSampleEntry : public CBox
{
public:
    ~CVisualSampleEntry() override;
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    int InputSample(int64_t trackType, Mp4Sample* sample) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

protected:
    CVisualSampleEntry(uint32_t type, int32_t variant, CBox* child);

private:
    CBox* m_child;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
};

class CBox_avc1 : public CVisualSampleEntry
{
public:
    explicit CBox_avc1(int32_t variant);
};

class CBox_hev1 : public CVisualSampleEntry
{
public:
    explicit CBox_hev1(int32_t variant);
};

class CBox_mp4v : public CVisualSampleEntry
{
public:
    explicit CBox_mp4v(int32_t variant);
};

class CBox_jpeg : public CVisualSampleEntry
{
public:
    explicit CBox_jpeg(int32_t variant);
};

// The visual entry with its last field cut to one byte; takes nothing from
// the track.
class CBox_zvav : public CBox
{
public:
    explicit CBox_zvav(int32_t variant) : CBox(kBoxZvav, variant)
    {
        m_contentSize = 77;
        CalcSize();
    }
    uint32_t WriteData(CSGBuffer* buffer) override;
};

// Version 0 in MP4 files, version 1 with the QuickTime fields in MOV files,
// and 4 zero bytes as the inner entry of `wave`.
class CBox_mp4a : public CBox
{
public:
    explicit CBox_mp4a(int32_t variant);
    ~CBox_mp4a() override;
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    int InputSample(int64_t trackType, Mp4Sample* sample) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

private:
    uint32_t fieldBytes() const;

    CBox* m_child = nullptr;  // `esds`, `wave` or none
    uint16_t m_channels = 2;
    uint16_t m_sampleSize = 16;
    uint32_t m_sampleRate = 0;
};

class CBox_frma : public CBox
{
public:
    explicit CBox_frma(int32_t variant) : CBox(kBoxFrma, variant)
    {
        m_contentSize = 4;
        CalcSize();
    }
    uint32_t WriteData(CSGBuffer* buffer) override;
};

class CBox_wave : public CBox
{
public:
    explicit CBox_wave(int32_t variant);
    ~CBox_wave() override;
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

private:
    CBox_frma m_frma;
    CBox_mp4a* m_inner;
    CBox* m_esds;
};

}  // namespace StreamPackage
}  // namespace Zolva
