#include "streampackage/mp4packet/box/FileBoxes.h"

namespace Zolva {
namespace StreamPackage {

CBox_ftyp::CBox_ftyp(int32_t variant) : CBox(kBoxFtyp, variant)
{
    m_contentSize = isMovVariant(variant) ? 12 : 24;
    CalcSize();
}

uint32_t CBox_ftyp::WriteData(CSGBuffer* buffer)
{
    if (isMovVariant(m_variant)) {
        return putFourcc(buffer, "qt  ") + put32(buffer, 0x200) + putFourcc(buffer, "qt  ");
    }
    return putFourcc(buffer, "isom") + put32(buffer, 0x200) + putFourcc(buffer, "isom") +
           putFourcc(buffer, "iso2") + putFourcc(buffer, "avc1") + putFourcc(buffer, "mp41");
}

int CBox_free::Init(int32_t size, const Mp4TrackParams* params)
{
    if (!params && size >= 0) {
        m_contentSize = uint32_t(size);
    }
    CalcSize();
    return 0;
}

uint32_t CBox_free::WriteData(CSGBuffer* buffer)
{
    return putZeros(buffer, m_contentSize);
}

CBox_mdat::CBox_mdat(int32_t variant) : CBox(kBoxMdat, variant)
{
    CalcSize();
}

int CBox_mdat::InputSample(int64_t size, Mp4Sample*)
{
    if (size < 0) {
        return kSampleTaken;
    }
    if (isNoSeekVariant(m_variant)) {
        m_media = uint64_t(size);
    } else {
        m_media += uint64_t(size);
    }
    CalcSize();
    return kSampleTaken;
}

uint32_t CBox_mdat::CalcSize()
{
    // The 32-bit variants never get past 4 GiB: the writer refuses the
    // sample that would take them there.
    m_contentSize = is64BitVariant(m_variant) ? 8 : uint32_t(m_media);
    return CBox::CalcSize();
}

uint32_t CBox_mdat::WriteHeader(CSGBuffer* buffer)
{
    if (is64BitVariant(m_variant)) {
        return put32(buffer, 1) + putFourcc(buffer, "mdat");
    }
    return CBox::WriteHeader(buffer);
}

uint32_t CBox_mdat::WriteData(CSGBuffer* buffer)
{
    if (is64BitVariant(m_variant)) {
        return put64(buffer, 16 + m_media);
    }
    return 0;
}

}  // namespace StreamPackage
}  // namespace Zolva
