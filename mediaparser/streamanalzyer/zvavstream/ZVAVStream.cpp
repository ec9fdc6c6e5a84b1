#include "mediaparser/streamanalzyer/zvavstream/ZVAVStream.h"

#include <cstring>
#include <vector>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "infra/utils/Crc32.h"
#include "mediaparser/utils/Checksum.h"
#include "streampackage/davpacket/ZvavFormat.h"

namespace Zolva {
namespace StreamParser {

namespace {

using StreamPackage::kZvavHeaderSize;
using StreamPackage::kZvavTrailerSize;

constexpr int kHeader = int(kZvavHeaderSize);
constexpr int kTrailer = int(kZvavTrailerSize);

constexpr uint32_t kZVAV = 0x5A564156; // "ZVAV"
constexpr uint32_t kzvav = 0x7A766176; // "zvav"
constexpr uint32_t kZLAV = 0x5A4C4156; // "ZLAV"
constexpr uint32_t kzlav = 0x7A6C6176; // "zlav"

const int32_t kSampleRates[14] = {8000,  4000,  8000,  11025,  16000,  20000,  22050,
                                  32000, 44100, 48000, 96000, 128000, 192000, 64000};

int32_t sampleRateOf(uint8_t code)
{
    return code >= 1 && code <= 13 ? kSampleRates[code] : 8000;
}

int32_t bitRateOf(uint8_t code, bool zlav)
{
    static const int32_t kRates[22] = {0,      16000,  32000,  5300,   6300,   8000,   24000,  40000,
                                       48000,  56000,  64000,  80000,  96000,  112000, 128000, 144000,
                                       160000, 192000, 224000, 256000, 320000, 384000};
    if (zlav)
        return code == 1 ? 16000 : code == 2 ? 32000 : 0;
    return code < 22 ? kRates[code] : 0;
}

int32_t deinterlaceOf(uint8_t b)
{
    return b == 1 ? 1 : b == 2 ? 0 : 2;
}

// Video codec code of records 0x81 and 0x8A.
void setVideoCodec(uint8_t code, SP_FRAME_INFO* info)
{
    switch (code) {
    case 1: case 3: info->encodetype = 1; info->mediaflag = 0; break;
    case 2: info->encodetype = 2; info->mediaflag = 2; break;
    case 5: info->encodetype = 3; info->mediaflag = 5; break;
    case 8: info->encodetype = 4; info->mediaflag = 1; break;
    case 9: info->encodetype = 9; break;
    case 10: info->encodetype = 10; break;
    case 11: info->encodetype = 11; break;
    case 12: info->encodetype = 12; break;
    case 13: info->encodetype = 35; break;
    case 14: info->encodetype = 129; break;
    default: info->encodetype = 0; info->mediaflag = 15; break;
    }
}

void setAudio(uint8_t channels, uint8_t type, uint8_t rateCode, SP_FRAME_INFO* info)
{
    info->channels = channels;
    info->encodetype = type == 10 ? 22 : type;
    info->bitspersample = (type == 7 || type == 48) ? 8 : 16;
    info->samplespersec = sampleRateOf(rateCode);
}

uint8_t byteSum(const uint8_t* p, int n)
{
    uint8_t s = 0;
    for (int i = 0; i < n; ++i)
        s = uint8_t(s + p[i]);
    return s;
}

uint32_t bodyCheck(const uint8_t* p, int n, uint8_t algorithm)
{
    switch (algorithm) {
    case StreamPackage::kZvavCheckWordSum:
        return calcWordSum32(p, size_t(n));
    case StreamPackage::kZvavCheckByteXor: {
        uint8_t x = 0;
        for (int i = 0; i < n; ++i)
            x ^= p[i];
        return x;
    }
    case StreamPackage::kZvavCheckCrc32:
        return Utils::crc32(p, size_t(n));
    default:
        return 0;
    }
}

// Not a frame: the scan goes on behind the magic, and nothing of what was
// read so far points outside the four bytes delivered.
void reject(SP_FRAME_INFO* info)
{
    info->framedatalen = 4;
    info->valid = 2;
    info->frameptr = nullptr;
    info->bodyptr = nullptr;
    info->framebodylen = 0;
}

// The 12-byte header in front of a watermarked body: kind ("BMP ", "JPEG"
// or "TEXT"), CRC-32 of the mark and the mark's length, then the mark.
struct waterMark {
    static constexpr int kSize = 12;
    uint32_t kind;
    uint32_t crc;
    uint32_t length;

    static waterMark read(const uint8_t* p) { return {readBE32(p), readLE32(p + 4), readLE32(p + 8)}; }
};

// Data sub-types of header byte 5 for frame type 0xF1.
const int32_t kDataSubTypes[20] = {15, 0, 0, 0, 0, 7, 0, 0, 13, 12, 10, 9, 17, 14, 11, 0, 0, 22, 21, 23};

} // namespace

bool checkZVAVHeader(const uint8_t* h)
{
    if (!h)
        return false;
    switch (h[4]) {
    case 0x80: case 0xF0: case 0xF1: case 0xFB: case 0xFC: case 0xFD: case 0xFE:
        break;
    default:
        return false;
    }
    const int32_t length = int32_t(readLE32(h + 12));
    if (length < 0 || length > 0xA00000)
        return false;
    return byteSum(h, 23) == h[23];
}

CZVAVStream::CZVAVStream() : CZVAVStream(false) {}

CZVAVStream::CZVAVStream(bool zlav) : m_zlav(zlav) {}

CZVAVStream::~CZVAVStream() = default;

uint32_t CZVAVStream::headMagic() const
{
    return m_zlav ? kZLAV : kZVAV;
}

uint32_t CZVAVStream::tailMagic() const
{
    return m_zlav ? kzlav : kzvav;
}

int CZVAVStream::SetEncryptKey(int keyType, const uint8_t* key, int keyLength)
{
    if (keyType != 1)
        return kSPBadParam;
    return m_aes.SetKey(key, keyLength) ? kSPOk : kSPBadParam;
}

bool CZVAVStream::IsFrameHeader(uint32_t window)
{
    if (window != headMagic() && window != tailMagic())
        return false;
    m_lastHeader = window;
    return true;
}

bool CZVAVStream::IsHeaderWord(uint32_t window)
{
    return window == headMagic() || window == tailMagic();
}

void CZVAVStream::BeginParse()
{
    m_copies.clear();
}

void CZVAVStream::SetFrameLength(int framePos, uint32_t window, int endIndex, SP_FRAME_INFO* info)
{
    // A frame found by its trailer includes the trailer's length field.
    if (window == tailMagic())
        info->framedatalen = endIndex - framePos + 5;
    else
        info->framedatalen = endIndex - framePos - 3;
}

void CZVAVStream::setTypes(const uint8_t* head, SP_FRAME_INFO* info) const
{
    const uint8_t type = head[4];
    const uint8_t sub = head[5];
    switch (type) {
    case 0xFD:
        info->frametype = 1;
        info->framesubtype = sub == 1 ? 18 : sub == 2 ? 20 : 0;
        break;
    case 0xFC:
        info->frametype = 1;
        info->framesubtype = sub == 1 ? 19 : 1;
        break;
    case 0xFE:
        info->frametype = 1;
        info->framesubtype = 2;
        break;
    case 0xFB:
        info->frametype = 1;
        info->framesubtype = 8;
        break;
    case 0xF0:
        info->frametype = 2;
        break;
    case 0xF1:
        info->frametype = 3;
        if (sub < (m_zlav ? 15 : 20))
            info->framesubtype = kDataSubTypes[sub];
        break;
    case 0x55:
        info->frametype = 3;
        info->framesubtype = sub == 0 ? 256 : sub;
        break;
    default:
        info->frametype = 0;
        break;
    }
}

uint8_t* CZVAVStream::keepCopy(const uint8_t* data, int length)
{
    return length > 0 ? m_copies.pushCopy(data, length) : nullptr;
}

bool CZVAVStream::parseExtensions(const uint8_t* area, int extLength, SP_FRAME_INFO* info)
{
    m_scratch = Scratch();
    // Zero padding behind the area: fixed-size reads of a record that ends
    // early never leave this copy; such records are refused below.
    uint8_t ext[256 + 16] = {};
    if (extLength > 0)
        memcpy(ext, area, size_t(extLength));

    int k = 0;
    while (k < extLength) {
        const uint8_t* r = ext + k;
        const uint8_t tag = r[0];
        const int room = extLength - k;
        // Byte 1 of a variable-length record.
        const int lengthByte = room > 1 ? r[1] : 0;
        int next = 4;
        // Bytes of the area the record's effect needs.
        int needs = 0;
        bool known = true;

        if (tag == 0x80) {
            needs = 4;
        } else if (tag == 0x81 || tag == 0x83 || tag == 0x85 || tag == 0x89 || tag == 0x8B ||
                   tag == 0x94 || tag == 0x96) {
            needs = 4;
        } else if (tag == 0x82 || tag == 0x88 || tag == 0x8A || tag == 0x8C || tag == 0x91 || tag == 0x92 ||
                   tag == 0x93 || tag == 0x95 || tag == 0x9A || tag == 0x9B) {
            next = needs = 8;
        } else if (tag == 0x99) {
            const uint16_t tableLen = uint16_t(r[1] * 16 * r[2]);
            next = needs = 8 + tableLen;
        } else if (tag == 0x9C) {
            next = needs = 8 + readLE16(r + 4);
        } else if (tag == 0xA0 || tag == 0xA1) {
            needs = m_zlav ? 0 : 4;
            known = !m_zlav;
        } else if (tag == 0xB0) {
            if (m_zlav) {
                next = lengthByte ? lengthByte : 4;
                needs = 8 + r[7];
            } else if (lengthByte > 2) {
                next = lengthByte;
                needs = 8 + r[7];
            }
        } else if (tag == 0xB1) {
            if (lengthByte > 2)
                next = needs = lengthByte;
        } else if (tag == 0xB2) {
            next = lengthByte ? lengthByte : 4;
            needs = 4;
        } else if (tag == 0xB3) {
            if (m_zlav || lengthByte > 2) {
                next = lengthByte ? lengthByte : 4;
                needs = 8;
            }
        } else if (tag == 0xB4 && !m_zlav) {
            if (lengthByte > 2) {
                next = lengthByte;
                needs = 4 + uint16_t(r[2] * 8 * r[3]);
            }
        } else if (tag > 0xB4 || (m_zlav && tag == 0xB4)) {
            next = lengthByte ? lengthByte : 4;
            known = false;
        } else {
            known = false;
        }

        // A record whose data reaches past the area is not a record of a
        // sound frame; one without effect that does simply ends the area.
        if (known && needs > room)
            return false;
        if (k + next > extLength && !known)
            break;

        switch (tag) {
        case 0x80:
            info->deinterlace = deinterlaceOf(r[1]);
            info->width = r[2] * 8;
            info->height = r[3] * 8;
            break;
        case 0x81:
            setVideoCodec(r[2], info);
            info->rate = r[3];
            break;
        case 0x82:
            info->deinterlace = deinterlaceOf(r[1]);
            info->width = readLE16(r + 4);
            info->height = readLE16(r + 6);
            break;
        case 0x83:
            setAudio(r[1], r[2], r[3], info);
            break;
        case 0x85:
            info->customchangetype = r[1];
            info->custonchangelen = r[2];
            info->custonchangevalue = r[3];
            break;
        case 0x88:
            m_scratch.seen88 = true;
            memcpy(m_scratch.record88, r, 8);
            break;
        case 0x89:
            info->encrypttype = r[1] <= 2 ? r[1] + 1u : 0u;
            m_scratch.seen89 = true;
            break;
        case 0x8A:
            setVideoCodec(r[2], info);
            info->ratevalue = readLE16(r + 4);
            info->ratedenominator = readLE16(r + 6);
            break;
        case 0x8B:
            info->rotationangle = r[1];
            break;
        case 0x8C:
            setAudio(r[2], r[3], r[4], info);
            info->bitspersec = uint32_t(bitRateOf(r[5], m_zlav));
            break;
        case 0x91:
            info->fisheyegain = r[1];
            info->fisheyedenoiselevel = r[2];
            info->fishinstallstyle = r[3];
            break;
        case 0x92:
            info->tpcompanytype = readLE16(r + 2);
            info->tpstreamheaderlen = readLE16(r + 4);
            break;
        case 0x93:
            info->fogflag = 1;
            info->fogthmode = r[1];
            info->fogthintension = r[2];
            info->fogairlightmode = r[3];
            info->fogairlightintension = r[4];
            break;
        case 0x94:
            info->svcalllevels = r[1];
            info->svclevelorder = r[2];
            m_scratch.seen94 = true;
            break;
        case 0x95:
            info->encrypttype = r[1] <= 6 ? r[1] + 1u : 0u;
            info->encryptoffset = readLE16(r + 2);
            info->encryptlen = int32_t(readLE32(r + 4));
            m_scratch.seen95 = true;
            break;
        case 0x96:
            info->matotalchannels = r[1];
            info->macurchannel = r[2];
            break;
        case 0x99:
            info->n_slice = r[1];
            info->m_slice = r[2];
            info->slicewidth = readLE16(r + 3);
            info->sliceheight = readLE16(r + 5);
            info->blocktableoffset = uint16_t(k + kHeader + 8);
            info->blocktablelen = uint16_t(r[1] * 16 * r[2]);
            break;
        case 0x9A:
            info->fisheyecorrectmode = r[1];
            info->fisheyecircle_x = readLE16(r + 2);
            info->fisheyecircle_y = readLE16(r + 4);
            info->fisheyeradius = readLE16(r + 6);
            break;
        case 0x9B:
            info->ratiowidth = r[1];
            info->ratioheigth = r[2];
            info->ratioencodewidth = r[3];
            info->ratioencodeheight = r[4];
            break;
        case 0x9C:
            info->digtalsignaturesamplelen = uint32_t(r[1]) | uint32_t(r[2]) << 8 | uint32_t(r[3]) << 16;
            info->digtalsignatureencdeclen = readLE16(r + 4);
            info->digtalsignatureencdecptr = keepCopy(r + 8, info->digtalsignatureencdeclen);
            if (r[6] == 0)
                info->digtalsignaturedigestalgorithm = 1;
            if (r[7] == 0)
                info->digtalsignatureencryptalogrithm = 1;
            break;
        case 0xA0:
            if (!m_zlav)
                info->millisecond = readLE16(r + 2);
            break;
        case 0xA1:
            if (!m_zlav)
                info->exta1flag = r[1] & 0x80;
            break;
        case 0xB0:
            if (m_zlav || lengthByte > 2) {
                info->extb0data = keepCopy(r + 8, r[7]);
                info->extb0len = r[7];
                info->extb0value = readLE16(r + 2);
            }
            break;
        case 0xB1:
            if (lengthByte > 2) {
                info->extb1len = uint8_t(lengthByte - 2);
                info->extb1data = keepCopy(r + 2, lengthByte - 2);
            }
            break;
        case 0xB2:
            info->refframeseq = int32_t(uint32_t(info->frameseq) - readLE16(r + 2));
            break;
        case 0xB3:
            if (m_zlav || lengthByte > 2) {
                info->extb3value = uint32_t(readLE16(r + 6)) * 65536u + readLE16(r + 2);
                info->extb3byte4 = r[4];
                info->extb3byte5 = r[5];
            }
            break;
        case 0xB4:
            if (!m_zlav && lengthByte > 2) {
                info->extb4cols = r[2];
                info->extb4rows = r[3];
                info->extb4offset = uint16_t(k + kHeader + 4);
                info->extb4len = uint16_t(r[2] * 8 * r[3]);
            }
            break;
        default:
            break;
        }
        if (k + next > extLength)
            break;
        k += next;
    }
    if (info->encodetype == 1 || info->encodetype == 2)
        info->deinterlace = 2;
    return true;
}

void CZVAVStream::carryOver(SP_FRAME_INFO* info)
{
    if (info->frametype != 1)
        return;
    const int32_t sub = info->framesubtype;
    if (sub == 0 || sub == 18 || sub == 20) {
        m_lastKeyFrame = *info;
    } else if (sub == 1 || sub == 19 || sub == 2) {
        const SP_FRAME_INFO& k = m_lastKeyFrame;
        info->encodetype = k.encodetype;
        info->deinterlace = k.deinterlace;
        info->width = k.width;
        info->height = k.height;
        info->mediaflag = k.mediaflag;
        info->rate = k.rate;
        info->ratedenominator = k.ratedenominator;
        info->ratevalue = k.ratevalue;
        info->rotationangle = k.rotationangle;
    }
}

bool CZVAVStream::takeBodyPrefix(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (m_zlav)
        return true;
    const uint8_t* body = info->bodyptr;
    const int32_t bodyLen = info->framebodylen;
    if (info->framesubtype == 21) {
        if (bodyLen < 1 || body[0] > bodyLen)
            return false;
        const int n = body[0];
        if (n - 1 > 0)
            info->prefixbyte0 = body[1];
        if (n - 1 > 1)
            info->prefixbyte1 = body[2];
        if (n - 1 > 2)
            info->prefixbyte2 = body[3];
        info->bodyptr += n;
        info->framebodylen -= n;
    } else if (info->framesubtype == 22) {
        if (bodyLen < 2 || readLE16(body) > bodyLen)
            return false;
        const int n = readLE16(body);
        const uint8_t* q = body + 2;
        const int room = n - 2;
        if (ex) {
            if (room >= 2)
                ex->osdvalue0 = readLE16(q);
            if (room >= 4)
                ex->osdvalue1 = readLE16(q + 2);
            if (room >= 6)
                ex->osddatawordsize = q[4];
            if (room >= 9)
                ex->osdvalue5 = q[8];
        }
        info->bodyptr += n;
        info->framebodylen -= n;
    }
    return true;
}

bool CZVAVStream::BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (m_lastHeader == tailMagic()) {
        info->valid = 5;
        info->framedatalen = 4;
        return true;
    }
    if (m_lastHeader != headMagic())
        return false;
    const int available = data->size() - pos;
    if (available < kMinLookahead)
        return false;
    const uint8_t* h = data->getPointer(pos, kHeader);
    if (!h)
        return false;
    uint8_t head[kHeader];
    memcpy(head, h, kHeader);
    const int32_t total = int32_t(readLE32(head + 12));
    if (byteSum(head, 23) != head[23] || total < 1 || total > kMaxFrameLength) {
        reject(info);
        return true;
    }
    if (available < total)
        return false;
    const int extLength = head[22];
    // Header, extension area and trailer must fit into the claimed length.
    if (total < kHeader + extLength + kTrailer) {
        reject(info);
        return true;
    }
    uint8_t* frame = data->getPointer(pos, total);
    if (!frame)
        return false;
    if (!m_zlav) {
        const uint8_t* t = frame + total - kTrailer;
        if (readBE32(t) != kzvav || int32_t(readLE32(t + 4)) != total) {
            reject(info);
            return true;
        }
    }
    setTypes(head, info);
    info->frameseq = int32_t(readLE32(head + 8));
    info->timestamp = readLE16(head + 20);
    setFrameCalendar(*info, unpackDateTime(readLE32(head + 16)));
    if (!parseExtensions(frame + kHeader, extLength, info)) {
        reject(info);
        return true;
    }
    info->streamtype = m_scratch.seen94 ? 13 : GetStreamType();
    info->framedatalen = total;
    info->frameptr = frame;
    info->bodyptr = frame + kHeader + extLength;
    info->framebodylen = total - kHeader - extLength - kTrailer;
    carryOver(info);
    if (m_scratch.seen89)
        info->encryptlen = info->framebodylen;
    if (info->encrypttype != 0 &&
        (info->encryptlen < 0 || int64_t(info->encryptoffset) + info->encryptlen > info->framebodylen)) {
        reject(info);
        return true;
    }
    if (m_scratch.seen95 && info->encrypttype == 1 && info->encryptlen != 0)
        decryptBody(info);
    if (!takeBodyPrefix(info, ex)) {
        reject(info);
        return true;
    }
    return true;
}

void CZVAVStream::decryptBody(SP_FRAME_INFO* info)
{
    if (!info || info->encrypttype != 1 || !m_aes.HasKey() || !info->bodyptr)
        return;
    const int32_t len = info->encryptlen;
    if (len <= 0 || int64_t(info->encryptoffset) + len > info->framebodylen)
        return;
    uint8_t* region = info->bodyptr + info->encryptoffset;
    std::vector<uint8_t> plain(static_cast<size_t>(len));
    int plainLen = len;
    if (m_aes.Decrypt(region, len, plain.data(), &plainLen) && plainLen > 0 && plainLen <= len)
        memcpy(region, plain.data(), size_t(plainLen));
}

void CZVAVStream::decryptFrame(const SP_FRAME_INFO& info)
{
    if (info.encrypttype != 1 || info.encryptlen == 0 || !info.frameptr || info.framedatalen < kHeader)
        return;
    const int body = kHeader + info.frameptr[22];
    SP_FRAME_INFO region = info;
    region.bodyptr = info.frameptr + body;
    region.framebodylen = info.framedatalen - body - kTrailer;
    if (region.framebodylen > 0)
        decryptBody(&region);
}

void CZVAVStream::CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (info->frametype == 1 && info->matotalchannels == 0) {
        const int32_t seq = info->frameseq;
        const bool inOrder = m_lastVideoSeq == -1 || uint32_t(m_lastVideoSeq) + 1u == uint32_t(seq) ||
                             m_lastVideoSeq == seq;
        m_lastVideoSeq = seq;
        if (!inOrder) {
            SP_FRAME_INFO notice{};
            notice.frametype = info->frametype;
            notice.frameseq = int32_t(uint32_t(seq) - 1u);
            notice.valid = 7;
            DeliverFrame(&notice, m_zlav ? nullptr : ex);
        }
    }
    const uint8_t* head = data->getPointer(pos, kHeader);
    if (!head || info->framedatalen < kHeader + kTrailer)
        return;
    const int32_t total = info->framedatalen;
    const uint8_t* t = data->getPointer(pos + total - kTrailer, kTrailer);
    if (!t || readBE32(t) != tailMagic() || byteSum(head, 23) != head[23]) {
        info->valid = 2;
        return;
    }
    if (int32_t(readLE32(t + 4)) != total) {
        info->valid = 11;
        return;
    }
    const int extLength = head[22];
    if (m_scratch.seen88 && info->encrypttype == 0) {
        const uint8_t* body = data->getPointer(pos + kHeader + extLength, total - kHeader - extLength - kTrailer);
        const int bodyLen = total - kHeader - extLength - kTrailer;
        const uint32_t expected = readLE32(m_scratch.record88 + 1);
        if (!body || bodyCheck(body, bodyLen, m_scratch.record88[7]) != expected) {
            info->valid = 4;
            return;
        }
    }
    if (head[5] == 6) {
        // A watermarked body: kind, CRC-32 and length of the mark, the mark,
        // then the picture.
        const uint8_t* body = info->bodyptr;
        const int32_t bodyLen = info->framebodylen;
        if (!body || bodyLen < waterMark::kSize) {
            info->valid = 2;
            return;
        }
        const waterMark mark = waterMark::read(body);
        const int64_t markLen = mark.length;
        if (markLen > bodyLen - waterMark::kSize) {
            info->valid = 2;
            return;
        }
        if (mark.kind == 0x424D5020) // "BMP "
            info->framesubtype = 6;
        else if (mark.kind == 0x4A504547) // "JPEG"
            info->framesubtype = 5;
        else if (mark.kind == 0x54455854) // "TEXT"
            info->framesubtype = 4;
        info->bodyptr += waterMark::kSize;
        info->framebodylen = int32_t(markLen);
        // The mark ends the body only when it fills it; the four bytes behind
        // it then are the trailer magic.
        const uint8_t* behind = info->bodyptr + markLen;
        const uint8_t* frameEnd = info->frameptr + total;
        const bool fills = markLen == bodyLen - waterMark::kSize;
        if (!fills || behind + 4 > frameEnd || readBE32(behind) != tailMagic() ||
            Utils::crc32(info->bodyptr, size_t(markLen)) != mark.crc)
            info->valid = 8;
    }
}

int CZVAVStream::parseFrameRecord(int flag, SP_FRAME_INFO* info)
{
    if (flag == 0 || !info || !info->frameptr || info->framedatalen < kHeader ||
        readBE32(info->frameptr) != headMagic())
        return kSPBadParam;
    uint8_t* frame = info->frameptr;
    setTypes(frame, info);
    const int extLength = frame[22];
    const int32_t remaining = info->framedatalen - kHeader;
    if (remaining < extLength)
        return kSPBadParam;
    if (!parseExtensions(frame + kHeader, extLength, info))
        return kSPBadParam;
    info->bodyptr = frame + kHeader + extLength;
    const int32_t headerTotal = int32_t(readLE32(frame + 12));
    int64_t bodyLen;
    if (headerTotal == info->framedatalen) {
        bodyLen = int64_t(remaining) - extLength - kTrailer;
    } else {
        bodyLen = int64_t(headerTotal) - kHeader - extLength - kTrailer;
        if (bodyLen > remaining - extLength)
            bodyLen = remaining - extLength;
    }
    if (bodyLen < 0)
        return kSPBadParam;
    info->framebodylen = int32_t(bodyLen);
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
