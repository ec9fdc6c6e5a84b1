// The movie box `moov` and what it holds above the sample tables: the movie
// and track headers, the three tracks (video, audio, data) with their media,
// handler, media-information and data-reference boxes. A track counts and is
// written only once it is set up.
#pragma once

#include "streampackage/mp4packet/box/Box.h"
#include "streampackage/mp4packet/box/SampleTableBoxes.h"

namespace Zolva {
namespace StreamPackage {

// Init(track count, no parameters) sets next_track_ID.
class CBox_mvhd : public CBox
{
public:
    explicit CBox_mvhd(int32_t variant);
    int Init(int32_t trackCount, const Mp4TrackParams* params) override;
    uint32_t WriteData(CSGBuffer* buffer) override;
    void SetDuration(uint32_t ms) { m_duration = ms; }

private:
    uint32_t m_time;
    uint32_t m_duration = 0;
    uint32_t m_nextTrack = 1;
};

class CBox_tkhd : public CBox
{
public:
    explicit CBox_tkhd(int32_t variant);
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    uint32_t WriteData(CSGBuffer* buffer) override;
    void SetDuration(uint32_t ms) { m_duration = ms; }

private:
    int32_t m_trackType = 0;
    uint32_t m_time = 0;
    uint32_t m_duration = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

class CBox_mdhd : public CBox
{
public:
    explicit CBox_mdhd(int32_t variant);
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    uint32_t WriteData(CSGBuffer* buffer) override;
    void SetDuration(uint64_t duration) { m_duration = duration; }

private:
    uint32_t m_time;
    uint32_t m_timescale = 0;
    uint64_t m_duration = 0;
};

class CBox_hdlr : public CBox
{
public:
    explicit CBox_hdlr(int32_t variant) : CBox(kBoxHdlr, variant) { CalcSize(); }
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    uint32_t WriteData(CSGBuffer* buffer) override;

private:
    const char* m_handler = "\0\0\0\0";
    const char* m_name = "";
};

class CBox_vmhd : public CBox
{
public:
    explicit CBox_vmhd(int32_t variant) : CBox(kBoxVmhd, variant)
    {
        m_contentSize = 12;
        CalcSize();
    }
    uint32_t WriteData(CSGBuffer* buffer) override;
};

class CBox_smhd : public CBox
{
public:
    explicit CBox_smhd(int32_t variant) : CBox(kBoxSmhd, variant)
    {
        m_contentSize = 8;
        CalcSize();
    }
    uint32_t WriteData(CSGBuffer* buffer) override;
};

// `url ` with flag 1: the media data lies in this file.
class CBox_url : public CBox
{
public:
    explicit CBox_url(int32_t variant) : CBox(kBoxUrl, variant)
    {
        m_contentSize = 4;
        CalcSize();
    }
    uint32_t WriteData(CSGBuffer* buffer) override;
};

class CBox_dref : public CBox
{
public:
    explicit CBox_dref(int32_t variant) : CBox(kBoxDref, variant), m_url(variant) { CalcSize(); }
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

private:
    CBox_url m_url;
};

class CBox_dinf : public CBox
{
public:
    explicit CBox_dinf(int32_t variant) : CBox(kBoxDinf, variant), m_dref(variant) { CalcSize(); }
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

private:
    CBox_dref m_dref;
};

// The media header (`vmhd` or `smhd`) exists from the set-up of a video or
// audio track on.
class CBox_minf : public CBox
{
public:
    explicit CBox_minf(int32_t variant);
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    int InputSample(int64_t trackType, Mp4Sample* sample) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;
    uint64_t MediaDuration() const { return m_stbl.MediaDuration(); }

private:
    CBox* mediaHeader();

    CBox_vmhd m_vmhd;
    CBox_smhd m_smhd;
    CBox_dinf m_dinf;
    CBox_stbl m_stbl;
    int32_t m_trackType = 0;
};

class CBox_mdia : public CBox
{
public:
    explicit CBox_mdia(int32_t variant);
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    int InputSample(int64_t trackType, Mp4Sample* sample) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;
    uint64_t MediaDuration() const { return m_minf.MediaDuration(); }

private:
    CBox_mdhd m_mdhd;
    CBox_hdlr m_hdlr;
    CBox_minf m_minf;
};

class CBox_trak : public CBox
{
public:
    explicit CBox_trak(int32_t variant);
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    int InputSample(int64_t trackType, Mp4Sample* sample) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

    bool SetUp() const { return m_setUp; }
    uint32_t Timescale() const { return m_timescale; }
    uint64_t MediaDuration() const { return m_mediaDuration; }

private:
    CBox_tkhd m_tkhd;
    CBox_mdia m_mdia;
    int32_t m_trackType = 0;
    int32_t m_encodeType = 0;
    uint32_t m_timescale = 0;
    uint64_t m_mediaDuration = 0;
};

class CBox_moov : public CBox
{
public:
    explicit CBox_moov(int32_t variant);
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    int InputSample(int64_t trackType, Mp4Sample* sample) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

private:
    static constexpr int kTracks = 3;  // video, audio, data

    CBox_mvhd m_mvhd;
    CBox_trak m_tracks[kTracks];
    uint32_t m_trackCount = 0;
    uint32_t m_duration = 0;  // milliseconds, never decreases
};

// The ADTS rule of AAC samples: a sample that begins with a complete 7-byte
// header without CRC loses it, and keeps no more than the header's frame
// length and no more than it holds.
void stripAdtsHeader(Mp4Sample& sample);

}  // namespace StreamPackage
}  // namespace Zolva
