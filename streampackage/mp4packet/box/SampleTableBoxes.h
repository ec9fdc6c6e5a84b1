// The sample table `stbl` and its boxes: the sample description `stsd`
// (whose entries are in SampleEntries.h), time-to-sample `stts`, sync samples
// `stss`, sample-to-chunk `stsc`, sizes `stsz` and chunk offsets `stco` or
// `co64`. Every sample is a chunk of its own.
#pragma once

#include "streampackage/mp4packet/box/Box.h"

namespace Zolva {
namespace StreamPackage {

// Holds the one sample entry of the track (none for a video encode type
// without one).
class CBox_stsd : public CBox
{
public:
    explicit CBox_stsd(int32_t variant) : CBox(kBoxStsd, variant) { CalcSize(); }
    ~CBox_stsd() override;
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    int InputSample(int64_t trackType, Mp4Sample* sample) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

private:
    CBox* m_entry = nullptr;
};

// Runs of equal sample durations. Video durations are whole milliseconds
// whose fractions add up, so 30 fps comes out 33, 33, 34.
class CBox_stts : public CBox
{
public:
    explicit CBox_stts(int32_t variant) : CBox(kBoxStts, variant) { CalcSize(); }
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    int InputSample(int64_t trackType, Mp4Sample* sample) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

    // Room for the run a sample may close.
    bool makeRoom() { return m_counts.makeRoom() && m_deltas.makeRoom(); }
    uint64_t Duration() const { return m_duration; }

private:
    CBoxTable<uint32_t> m_counts;  // closed runs
    CBoxTable<uint32_t> m_deltas;
    uint32_t m_openCount = 0;
    uint32_t m_openDelta = 0;
    uint64_t m_duration = 0;
    float m_fraction = 0;
};

// One 32-bit number per sample (or key sample): `stss` and `stsz`.
class CSampleNumberBox : public CBox
{
public:
    CSampleNumberBox(uint32_t type, int32_t variant) : CBox(type, variant) { CalcSize(); }
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

    bool makeRoom() { return m_entries.makeRoom(); }
    void add(uint32_t v) { m_entries.push(v); }

private:
    CBoxTable<uint32_t> m_entries;
};

class CBox_stsc : public CBox
{
public:
    explicit CBox_stsc(int32_t variant) : CBox(kBoxStsc, variant)
    {
        m_contentSize = 20;
        CalcSize();
    }
    uint32_t WriteData(CSGBuffer* buffer) override;
};

// `stco` for the 32-bit variants, `co64` for the 64-bit ones.
class CBox_stco : public CBox
{
public:
    explicit CBox_stco(int32_t variant)
        : CBox(is64BitVariant(variant) ? kBoxCo64 : kBoxStco, variant)
    {
        CalcSize();
    }
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

    bool makeRoom() { return m_offsets.makeRoom(); }
    void add(uint64_t offset) { m_offsets.push(offset); }

private:
    CBoxTable<uint64_t> m_offsets;
};

class CBox_stbl : public CBox
{
public:
    explicit CBox_stbl(int32_t variant);
    int Init(int32_t trackType, const Mp4TrackParams* params) override;
    int InputSample(int64_t trackType, Mp4Sample* sample) override;
    uint32_t CalcSize() override;
    uint32_t WriteData(CSGBuffer* buffer) override;

    uint64_t MediaDuration() const { return m_stts.Duration(); }

private:
    CBox_stsd m_stsd;
    CBox_stts m_stts;
    CSampleNumberBox m_stss;
    CBox_stsc m_stsc;
    CSampleNumberBox m_stsz;
    CBox_stco m_stco;
    int32_t m_trackType = 0;
    uint32_t m_sampleNumber = 1;
};

}  // namespace StreamPackage
}  // namespace Zolva
