// The program-stream, transport-stream, ASF, FLV and RTP stream writers fed
// frames whose descriptors and bytes come from the input: every flavour, any
// encode and sub type, time stamps that jump back and forth, odd rates and
// sizes, and for the transport stream and RTP a caller's packet of any size;
// RTP with any maximum packet length (some too long to be taken), prefix and
// header extension.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "infra/infra3/PrintLog.h"
#include "infra/memory/Packet.h"
#include "infra/memory/PacketManager.h"
#include "streampackage/asfpacket/AsfPacket.h"
#include "streampackage/flvpacket/FlvPacket.h"
#include "streampackage/pspacket/PsPacket.h"
#include "streampackage/rtppacket/RtpPacket.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/Package.h"
#include "streampackage/tspacket/TsPacket.h"

using namespace Zolva;
using namespace Zolva::StreamPackage;

namespace {

const int32_t kWriterTypes[] = {CPsPacket::kTypeStandard, CPsPacket::kTypeZvps, CPsPacket::kTypeGays,
                                CPsPacket::kTypeGd,       CTsPacket::kTypeCode, CAsfPacket::kTypeStream,
                                CFlvPacket::kTypeStream,  CRtpPacket::kTypeCode};
const int32_t kSubTypes[] = {0, 1, 2, 8, 18, 19, 20, 21};
const int32_t kEncodeTypes[] = {1, 2, 3, 4, 7, 8, 9, 11, 12, 14, 16, 22, 25, 26, 31, 34, 129};
const int32_t kSampleRates[] = {0, 8000, 16000, 44100, 48000, 0x7FFFFFFF, -8000, 11000, 22000};

size_t delivered = 0;

int count(SGOutputInfo* info, void*)
{
    // Touch what was delivered: it must lie in memory the writer owns.
    if (info->data && info->length) {
        delivered += info->data[0] + info->data[info->length - 1];
    }
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
    // As in the running program: the writers' refusals print nothing.
    Infra::setPrintLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    VlFuzz::ByteReader in{data, size};
    const int32_t type = kWriterTypes[in.byte() % std::size(kWriterTypes)];
    const uint8_t mode = in.byte();
    CPackage* writer = type == CTsPacket::kTypeCode    ? static_cast<CPackage*>(new CTsPacket(type))
                       : type == CAsfPacket::kTypeStream ? static_cast<CPackage*>(new CAsfPacket(type))
                       : type == CFlvPacket::kTypeStream ? static_cast<CPackage*>(new CFlvPacket(type))
                       : type == CRtpPacket::kTypeCode   ? static_cast<CPackage*>(new CRtpPacket(type))
                                                         : static_cast<CPackage*>(new CPsPacket(type));
    writer->SetOutputCallback(&count, nullptr);
    writer->Init();
    if (mode & 1) {
        SGPackageParam param{};
        param.has_video = 1;
        param.video_encode_type = kEncodeTypes[in.byte() % std::size(kEncodeTypes)];
        param.frame_rate = int8_t(in.byte());
        param.has_audio = 1;
        param.audio_encode_type = kEncodeTypes[in.byte() % std::size(kEncodeTypes)];
        param.start_time = (mode & 2) ? -1 : int64_t(in.byte()) * 1000;
        writer->PackageBegin(&param, nullptr);
    }
    if (type == CRtpPacket::kTypeCode) {
        CRtpPacket* rtp = static_cast<CRtpPacket*>(writer);
        const uint8_t options = in.byte();
        // Lengths past what the 2-byte length prefix can tell are refused.
        const int64_t scale = (options & 8) ? 1024 : (options & 1) ? 1 : 16;
        rtp->SetOption("max_rtp_packet_length", int64_t(in.byte()) * scale);
        rtp->SetOption("rtp_audio_sample", kSampleRates[in.byte() % std::size(kSampleRates)]);
        rtp->SetOption("rtp_packet_output_all_flag", (options >> 1) & 1);
        const uint8_t prefix = in.byte();
        std::vector<uint8_t> bytes(256, 0xA5);
        rtp->SetCustomData(bytes.data(), prefix);
        rtp->SetAudioCustomData(bytes.data(), prefix & 7);
        if (options & 4)
            rtp->SetExtensionData(bytes.data(), in.byte());
    }
    uint32_t timestamp = (mode & 4) ? 0xFFFFF000u : 0;
    uint32_t sequence = 0;
    while (in.at + 10 <= size) {
        SGFrameInfo d{};
        d.struct_size = kSGFrameInfoSize;
        const uint8_t kinds = in.byte();
        d.frame_type = kinds & 3;
        d.frame_sub_type = kSubTypes[(kinds >> 2) % std::size(kSubTypes)];
        const uint8_t code = in.byte();
        d.encode_type = code < 200 ? kEncodeTypes[code % std::size(kEncodeTypes)] : code;
        const int8_t step = int8_t(in.byte());
        timestamp += uint32_t(int32_t(step) * 10);
        d.timestamp = step == -128 ? 0 : timestamp;
        d.frame_rate = int8_t(in.byte());
        d.sample_rate = kSampleRates[in.byte() % std::size(kSampleRates)];
        d.bits_per_sample = int8_t(in.byte());
        d.channels = int8_t(in.byte());
        sequence += int8_t(in.byte());
        d.sequence = sequence;
        const uint8_t hi = in.byte();
        const uint8_t lo = in.byte();
        d.audio_reanchor = hi >> 7;
        d.frame_time = (hi & 0x40) ? 0x60000000u + lo : 0;
        const size_t length = std::min<size_t>(size_t(hi & 0x3F) << 10 | size_t(lo) << 2, size - in.at);
        // The writers get a copy of exactly the frame's bytes.
        std::vector<uint8_t> frame(data + in.at, data + in.at + length);
        in.at += length;
        d.frame_pointer = frame.empty() ? nullptr : frame.data();
        d.frame_size = int32_t(frame.size());
        if ((type == CTsPacket::kTypeCode || type == CRtpPacket::kTypeCode) && (mode & 8)) {
            Memory::CPacket packet(size_t(lo) * 188 + (hi & 7));
            writer->InputData(&d, &packet);
        } else {
            writer->InputData(&d);
        }
    }
    delete writer;
    return 0;
}
