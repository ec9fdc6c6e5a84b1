#include "streampackage/mp4packet/box/Box.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "streampackage/tool/PackTime.h"
#include "streampackage/tool/PackageLog.h"
#include "streampackage/tool/SGBuffer.h"

namespace Zolva {
namespace StreamPackage {

namespace {

// Indexes 0, 5 and 25 are in the table but no box uses them.
const char kBoxCodes[][5] = {
    "free", "ftyp", "mdat", "moov", "free", "skip", "mvhd", "trak", "tkhd", "mdia",
    "mdhd", "hdlr", "minf", "vmhd", "smhd", "dinf", "stbl", "stsd", "stts", "stsz",
    "stsc", "stss", "stco", "dref", "url ", "urn ", "avc1", "avcC", "mp4v", "mp4a",
    "esds", "ZVAV", "jpeg", "wave", "frma", "co64", "hev1", "hvcC",
};
constexpr uint32_t kBoxCodeCount = sizeof(kBoxCodes) / sizeof(kBoxCodes[0]);

// The size-check line of each box; `log` lines go through the log facility,
// the others to standard output.
struct SizeCheckLine
{
    uint32_t type;
    const char* line;
    bool log;
};

const SizeCheckLine kSizeCheckLines[] = {
    {kBoxFtyp, "CBox_ftyp::WriteData error!\n", false},
    {kBoxMvhd, "CBox_mvhd:WriteData error!\n", false},
    {kBoxTrak, "CBox_trak:WriteData error!\n", false},
    {kBoxTkhd, "CBox_tkhd:WriteData error!\n", false},
    {kBoxMdia, "CBox_mdia:WriteData error!\n", false},
    {kBoxMdhd, "CBox_mdhd:WriteData error!\n", false},
    {kBoxHdlr, "CBox_hdlr::WriteData error!\n", false},
    {kBoxMinf, "CBox_minf:WriteData error!\n", false},
    {kBoxVmhd, "CBox_vmhd:WriteData error!\n", false},
    {kBoxSmhd, "CBox_smhd:WriteData error!\n", false},
    {kBoxDinf, "CBox_dinf::WriteData error!\n", false},
    {kBoxDref, "CBox_dref::WriteData error!\n", false},
    {kBoxUrl, "CBox_url:WriteData error!\n", false},
    {kBoxStbl, "CBox_stbl:WriteData error!\n", false},
    {kBoxStts, "CBox_stts:WriteData error!\n", false},
    {kBoxStss, "CBox_stss:WriteData error!\n", false},
    {kBoxStsc, "CBox_stsc:WriteData error!\n", false},
    {kBoxStsz, "CBox_stsz:WriteData error!\n", false},
    {kBoxStco, "CBox_stco:WriteData error!\n", false},
    {kBoxCo64, "CBox_co64:WriteData error!\n", false},
    {kBoxStsd, "CBox_stsd:WriteData error!\n", false},
    {kBoxZvav, "CBox_zvav::WriteData error!\n", false},
    {kBoxMp4a, "CBox_mp4a:WriteData error!\n", false},
    {kBoxAvc1, "CBox_avc1::WriteData error!\n", false},
    {kBoxMp4v, "CBox_mp4v:WriteData error!\n", false},
    {kBoxJpeg, "CBox_jpeg::WriteData error!\n", false},
    {kBoxWave, "CBox_wave::WriteData error!\n", false},
    {kBoxEsds, "CBox_esds::WriteData error!\n", false},
    {kBoxAvcC, "CBox_avcC::WriteData error!\n", false},
    {kBoxFrma, "CBox_frma::WriteData error!\n", false},
    {kBoxHev1, "CBox_hev1::WriteData error!\n", true},
    {kBoxHvcC, "CBox_hvcC::WriteData error!\n", true},
};

uint32_t putWord(CSGBuffer* b, uint64_t v, int bytes)
{
    uint8_t raw[8];
    for (int i = 0; i < bytes; ++i) {
        raw[i] = uint8_t(v >> (8 * (bytes - 1 - i)));
    }
    return putBytes(b, raw, size_t(bytes));
}

}  // namespace

int CBox::Init(int32_t, const Mp4TrackParams*)
{
    CalcSize();
    return 0;
}

int CBox::InputSample(int64_t, Mp4Sample*)
{
    return kSampleTaken;
}

uint32_t CBox::CalcSize()
{
    m_totalSize = m_contentSize + 8;
    return m_totalSize;
}

uint32_t CBox::Write(CSGBuffer* buffer)
{
    if (!buffer) {
        return 0;
    }
    const uint32_t header = WriteHeader(buffer);
    const uint32_t content = WriteData(buffer);
    if (content != m_contentSize) {
        reportSizeMismatch(m_type, content, m_contentSize);
    }
    return header + content;
}

uint32_t CBox::WriteHeader(CSGBuffer* buffer)
{
    const char* code = m_type < kBoxCodeCount ? kBoxCodes[m_type] : "    ";
    return put32(buffer, m_totalSize) + putFourcc(buffer, code);
}

uint32_t CBox::WriteData(CSGBuffer*)
{
    return 0;
}

uint32_t put8(CSGBuffer* b, uint8_t v) { return putWord(b, v, 1); }
uint32_t put16(CSGBuffer* b, uint16_t v) { return putWord(b, v, 2); }
uint32_t put24(CSGBuffer* b, uint32_t v) { return putWord(b, v, 3); }
uint32_t put32(CSGBuffer* b, uint32_t v) { return putWord(b, v, 4); }
uint32_t put64(CSGBuffer* b, uint64_t v) { return putWord(b, v, 8); }

uint32_t putBytes(CSGBuffer* b, const void* bytes, size_t n)
{
    if (!b || n == 0) {
        return 0;
    }
    return b->Write(static_cast<const uint8_t*>(bytes), n) == 0 ? uint32_t(n) : 0;
}

uint32_t putZeros(CSGBuffer* b, size_t n)
{
    static const uint8_t kZeros[256] = {};
    uint32_t written = 0;
    while (n > 0) {
        const size_t step = n < sizeof(kZeros) ? n : sizeof(kZeros);
        const uint32_t put = putBytes(b, kZeros, step);
        if (put == 0) {
            break;
        }
        written += put;
        n -= step;
    }
    return written;
}

uint32_t putFourcc(CSGBuffer* b, const char* code)
{
    return putBytes(b, code, 4);
}

uint32_t putMatrix(CSGBuffer* b)
{
    static const uint32_t kMatrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    uint32_t written = 0;
    for (uint32_t v : kMatrix) {
        written += put32(b, v);
    }
    return written;
}

void reportSizeMismatch(uint32_t type, uint32_t written, uint32_t expected)
{
    if (type == kBoxMoov) {
        printf("CBox_moov:WriteData error! %d != %d \n", int(written), int(expected));
        return;
    }
    for (const SizeCheckLine& l : kSizeCheckLines) {
        if (l.type != type) {
            continue;
        }
        if (l.log) {
            SP_LOG(kLogError, "%s", l.line);
        } else {
            printf("%s", l.line);
        }
        return;
    }
}

uint32_t boxTime()
{
    return uint32_t(mp4Time());
}

template <typename T>
bool CBoxTable<T>::makeRoom()
{
    if (m_count < m_capacity) {
        return true;
    }
    const uint64_t next = m_capacity ? uint64_t(m_capacity) * 2 : 2048;
    if (next > 0xFFFFFFFFu) {
        return false;
    }
    T* bigger = new (std::nothrow) T[size_t(next)];
    if (!bigger) {
        return false;
    }
    if (m_count) {
        std::memcpy(bigger, m_entries, sizeof(T) * m_count);
    }
    delete[] m_entries;
    m_entries = bigger;
    m_capacity = uint32_t(next);
    return true;
}

template class CBoxTable<uint32_t>;
template class CBoxTable<uint64_t>;

}  // namespace StreamPackage
}  // namespace Zolva
