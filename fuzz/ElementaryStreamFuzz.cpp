// The elementary-stream layer under the container readers: the six
// elementary-stream parsers and the classification, the frame cutter fed
// payload by payload, the vendor PS demultiplexer fed block by block, the
// PES helpers, and the Kaer frame reassembly over stored frames of the
// piece size. Every piece lies in a heap block of its exact size, so a
// read past it is caught.
#include <algorithm>
#include <memory>
#include <vector>

#include "infra/infra3/PrintLog.h"
#include "mediaparser/fileanalzyer/KaerReassembly.h"
#include "mediaparser/esparse/ESClassify.h"
#include "mediaparser/esparse/FLV1ESParser.h"
#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/H265ESParser.h"
#include "mediaparser/esparse/MPEG2ESParser.h"
#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/esparse/SvacESParser.h"
#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/mpeg-2/CutFrames.h"
#include "mediaparser/streamanalzyer/mpeg-2/MPEG2PSDemux.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESHelpers.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESParser.h"

using namespace Zolva::StreamParser;

namespace {

std::unique_ptr<uint8_t[]> exactCopy(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::copy(data, data + size, copy.get());
    return copy;
}

void touch(const uint8_t* p, int32_t length)
{
    volatile uint8_t sum = 0;
    for (int32_t i = 0; p && i < length; ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
}

class Sink : public IFrameCallBack, public IDemuxFrameCallBack {
public:
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*) override
    {
        touch(info->frameptr, info->framedatalen);
        return 0;
    }
    int onDemuxedFrame(SP_FRAME_INFO* info) override { return OnFrame(info, nullptr); }
};

void parsers(const uint8_t* d, int n)
{
    CH264ESParser h264;
    CH265ESParser h265;
    CMPEG2ESParser mpeg2;
    CFLV1ESParser flv1;
    CMPEG4ESParser mpeg4;
    CSvacESParser svac;
    for (CESParser* p : std::initializer_list<CESParser*>{&h264, &h265, &mpeg2, &flv1, &mpeg4, &svac}) {
        SP_FRAME_INFO info{};
        p->ParseFrame(d, n, info);
        p->GetFrameType(d, n);
        p->HasPicture(d, n);
        p->IsFrameStart(d, n);
    }
    SvacSpsInfo sps;
    svac.ParseSPS(d, n, sps);
    H264SliceInfo slice;
    svac.ParseSlice(d, n, slice);
    SP_FRAME_INFO rate{};
    bool rateByte = false;
    CMPEG4ESParser::GetFrameRateFromVOL(d, n, rate, rateByte);
    classifyElementaryStream(d, n);
}

void pesHelpers(const uint8_t* d, int n)
{
    PESRange range;
    getPESPayload(d, n, range);
    touch(range.data, range.length);
    uint32_t last = 0;
    getPTSFrameRate(d, n, last);
    PESHeaderInfo header;
    parsePESHeader(d, n, &header);
    PESPayload payload{};
    CPESParser::GetPayloadWithParse(d, n, &payload);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // As in the running program: the parsers' log lines are not printed.
    Zolva::Infra::setPrintLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t mode = data[0] % 5;
    const uint8_t control = data[1];
    data += 2;
    size -= 2;
    const size_t piece = static_cast<size_t>(control & 0x3F) * 97 + 1;
    Sink sink;
    if (mode == 0) {
        auto copy = exactCopy(data, size);
        parsers(copy.get(), static_cast<int>(size));
    } else if (mode == 1) {
        static const int32_t kTypes[] = {0, 1, 4, 9, 11, 12, 129, 3};
        CCutFrames cut;
        cut.setSink(&sink);
        cut.setType(kTypes[(control >> 6) | (size & 4)]);
        for (size_t at = 0; at < size; at += piece) {
            const size_t n = std::min(piece, size - at);
            auto copy = exactCopy(data + at, n);
            PESPayload p{};
            p.data = copy.get();
            p.length = static_cast<uint32_t>(n);
            p.headerTail = data[at];
            p.skipParse = static_cast<uint8_t>(at & 1);
            cut.input(p);
        }
        cut.flush();
    } else if (mode == 2) {
        CMPEG2PSDemux demux;
        demux.allocateBuffers();
        demux.setOwner(&sink);
        if (control & 0x40 && size >= 40)
            demux.setMediaInfo(data);
        for (size_t at = 0; at < size; at += piece) {
            const size_t n = std::min(piece, size - at);
            auto copy = exactCopy(data + at, n);
            demux.inputData((control & 0x80) ? 1 : 0, copy.get(), static_cast<int>(n));
        }
    } else if (mode == 4) {
        CKaerReassembly kaer;
        OwnedBufferList copies;
        for (size_t at = 0; at < size; at += piece) {
            const size_t n = std::min(piece, size - at);
            auto copy = exactCopy(data + at, n);
            SP_FRAME_INFO info{};
            if ((control & 0x80) || (at & 1))
                kaer.reassembleVideo(copy.get(), static_cast<int>(n), &info);
            else
                kaer.reassembleAudio(copy.get(), static_cast<int>(n), &info);
            if (kaer.takeFrame(copies, static_cast<int>(n), info)) {
                touch(info.frameptr, info.framedatalen);
                touch(info.bodyptr, info.framebodylen);
            }
        }
    } else {
        for (size_t at = 0; at < size; at += piece) {
            const size_t n = std::min(size - at, size_t(200));
            auto copy = exactCopy(data + at, n);
            pesHelpers(copy.get(), static_cast<int>(n));
        }
    }
    return 0;
}
