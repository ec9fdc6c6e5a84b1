// The file-level boxes besides the movie box: `ftyp` with the brands of the
// variant, `free` (an optional reserve for the movie box) and `mdat`, of
// which only the header is written here; the writer writes the media bytes.
#pragma once

#include "streampackage/mp4packet/box/Box.h"

namespace Zolva {
namespace StreamPackage {

class CBox_ftyp : public CBox
{
public:
    explicit CBox_ftyp(int32_t variant);
    uint32_t WriteData(CSGBuffer* buffer) override;
};

// Init(n, no parameters) makes the content n zero bytes.
class CBox_free : public CBox
{
public:
    explicit CBox_free(int32_t variant) : CBox(kBoxFree, variant) { CalcSize(); }
    int Init(int32_t size, const Mp4TrackParams* params) override;
    uint32_t WriteData(CSGBuffer* buffer) override;
};

// InputSample(size): the 32-bit variants count the media bytes in the
// content size; the no-seek variants describe the latest sample only; the
// 64-bit variants write the 16-byte header whose size covers all samples.
class CBox_mdat : public CBox
{
public:
    explicit CBox_mdat(int32_t variant);
    int InputSample(int64_t size, Mp4Sample* sample) override;
    uint32_t CalcSize() override;
    uint32_t WriteHeader(CSGBuffer* buffer) override;
    uint32_t WriteData(CSGBuffer* buffer) override;

    // Bytes of the header as written at the start of the media data.
    uint32_t HeaderSize() const { return is64BitVariant(m_variant) ? 16 : 8; }

private:
    uint64_t m_media = 0;  // bytes of the samples the header covers
};

}  // namespace StreamPackage
}  // namespace Zolva
