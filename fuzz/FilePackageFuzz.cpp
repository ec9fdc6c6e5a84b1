// The AVI, Matroska, MP4, ASF, FLV and WAV file writers fed frames whose
// descriptors and bytes come from the input: any frame and sub type, encode
// types the writers take and others, odd rates, sample rates and sizes, ADTS
// headers that claim any length, MPEG-4 configurations of any length, frames
// larger than the writers' work buffers, the AVI writer with RIFF limits
// small enough to chain many lists, the six MP4 file types with a movie box
// reserve and files moved close to 4 GiB (WAV files too), seek data asked
// for in between, and files begun again and ended twice. The input also goes
// to the H.265 SPS reader of hvcC.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "infra/infra3/PrintLog.h"
#include "infra/memory/PacketManager.h"
#include "streampackage/asfpacket/AsfPacket.h"
#include "streampackage/avipacket/AviPacket.h"
#include "streampackage/flvpacket/FlvPacket.h"
#include "streampackage/mkvpacket/MkvPacket.h"
#include "streampackage/mp4packet/Mp4Packet.h"
#include "streampackage/tool/H265ESParser.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/Package.h"
#include "streampackage/wavpacket/WavPacket.h"

using namespace Zolva;
using namespace Zolva::StreamPackage;

namespace {

const int32_t kSubTypes[] = {0, 1, 2, 8, 18, 19, 20, 21};
const int32_t kEncodeTypes[] = {1, 2, 3, 4, 10, 12, 14, 16, 22, 26, 31};
const int32_t kSampleRates[] = {0, 8000, 16000, 44100, 48000, 0x7FFFFFFF, -8000, 11000, 22000};
const int32_t kFrameRates[] = {25, 0, 1, 30, -5, 1000, 0x7FFFFFFF};
const int32_t kMp4Types[] = {CMp4Packet::kTypeMp4,   CMp4Packet::kType3gp,   CMp4Packet::kTypeMov,
                             CMp4Packet::kTypeMp464, CMp4Packet::kTypeMov64, CMp4Packet::kTypeMp4NoSeek};

size_t delivered = 0;

int count(SGOutputInfo* info, void*)
{
    // Touch what was delivered: it must lie in memory the writer owns, at a
    // place in the file a writer of these sizes can reach.
    if (info->data && info->length) {
        delivered += info->data[0] + info->data[info->length - 1];
    }
    if (info->position64 < 0 || info->position64 > (int64_t(1) << 40)) {
        __builtin_trap();
    }
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
    Infra::setPrintLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The Matroska writer's buffers are large: one for the whole run, begun
    // anew for every input as a caller reopening a file would.
    static CMkvPacket* mkv = new CMkvPacket;
    VlFuzz::ByteReader in{data, size};
    const uint8_t mode = in.byte();
    const uint8_t option = in.byte();
    HvcCProfile profile;
    CH265ESParser::parseSPSForHvcC(data + 2, int32_t(size - 2), profile);

    // Mode: bit 0 Matroska, bit 1 no begin, bit 2 end twice, bit 3 MP4 (the
    // option byte picks the type, bits 4-6 a reserve, bit 7 a jump to just
    // below 4 GiB); bits 0 and 3 together: the option byte picks ASF, FLV or
    // WAV (bit 7 a jump to just below 4 GiB); for AVI the option byte sets
    // the RIFF limit.
    const uint64_t limit = 64 + uint64_t(option) * 512;
    CAviPacket avi(CAviPacket::kTypeCode, nullptr, limit);
    CMp4Packet mp4(kMp4Types[option % std::size(kMp4Types)]);
    std::unique_ptr<CPackage> other;
    CWavPacket* wav = nullptr;
    if ((mode & 9) == 9) {
        switch (option % 3) {
        case 0: other.reset(new CAsfPacket(CAsfPacket::kTypeFile)); break;
        case 1: other.reset(new CFlvPacket(CFlvPacket::kTypeFile)); break;
        default: other.reset(wav = new CWavPacket); break;
        }
    }
    CPackage* writer = other          ? other.get()
                       : (mode & 8) ? static_cast<CPackage*>(&mp4)
                       : (mode & 1) ? static_cast<CPackage*>(mkv)
                                    : static_cast<CPackage*>(&avi);
    writer->SetOutputCallback(&count, nullptr);
    writer->Init();
    SGPackageParam param{};
    param.reserve_size = uint32_t((mode >> 4) & 7) * 200;
    if (!(mode & 2)) {
        writer->PackageBegin(&param, nullptr);
    }
    if (writer == &mp4 && (mode & 0x80)) {
        mp4.SetFilePositionForTest(0xFFFFFFFFull - uint64_t(option) * 64);
    }
    if (wav && (option & 0x80)) {
        wav->SetTotalForTest(CWavPacket::kMaxFileSize - uint64_t(option) * 64);
    }
    while (in.at + 8 <= size) {
        SGFrameInfo d{};
        d.struct_size = kSGFrameInfoSize;
        const uint8_t kinds = in.byte();
        d.frame_type = kinds & 3;
        d.frame_sub_type = kSubTypes[(kinds >> 2) % std::size(kSubTypes)];
        const uint8_t code = in.byte();
        d.encode_type = code < 200 ? kEncodeTypes[code % std::size(kEncodeTypes)] : code;
        const uint8_t rates = in.byte();
        d.frame_rate = kFrameRates[rates % std::size(kFrameRates)];
        d.sample_rate = kSampleRates[(rates >> 4) % std::size(kSampleRates)];
        d.bits_per_sample = int8_t(in.byte());
        d.channels = int8_t(in.byte());
        d.width = int16_t(in.byte() << 4);
        d.height = d.width;
        const uint8_t hi = in.byte();
        const uint8_t lo = in.byte();
        if (hi == 0xFF && lo == 0xFF) {
            // Ended and begun again in the middle.
            writer->PackageEnd(nullptr, nullptr);
            writer->PackageBegin(&param, nullptr);
            continue;
        }
        if (hi == 0xFF && lo == 0xFE) {
            SGOutputInfo seek{};
            const int n = writer->GetSeekInfo(&seek);
            if (n > 0) {
                delivered += seek.data[0] + seek.data[n - 1];
            }
            continue;
        }
        const size_t length = std::min<size_t>(size_t(hi & 0x7F) << 8 | lo, size - in.at);
        std::vector<uint8_t> frame(data + in.at, data + in.at + length);
        in.at += length;
        d.frame_pointer = frame.empty() ? nullptr : frame.data();
        d.frame_size = int32_t(frame.size());
        if (hi & 0x80) {
            // A frame far larger than the input: the bytes behind are zeros.
            frame.resize(frame.size() + 0x200000);
            d.frame_pointer = frame.data();
            d.frame_size = int32_t(frame.size());
        }
        const std::vector<uint8_t> given = frame;
        writer->InputData(&d);
        if (frame != given) {
            __builtin_trap();  // the writers only read the caller's bytes
        }
    }
    writer->PackageEnd(nullptr, nullptr);
    if (mode & 4) {
        writer->PackageEnd(nullptr, nullptr);
    }
    return 0;
}
