// CWavStream: reads a WAV (RIFF/WAVE) byte stream and cuts the body of its
// first "data" chunk into audio frames of 4096 bytes (IMA ADPCM: one block
// each). The format is read from the canonical place of the "fmt " chunk.
//
// Frames point into the logic data. Keeps nothing once the data chunk is
// used up, so a stream of any length needs bounded memory.
#pragma once

#include <cstdint>

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"

namespace Zolva {
namespace StreamParser {

class CWavStream : public IStreamAnalzyer {
public:
    static constexpr int kFrameSize = 4096;

    CWavStream();
    ~CWavStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 17; }
    bool GetParam(const char*, int64_t*) override { return true; }
    bool SetOption(const char*, int64_t) override { return true; }
    int Init() override { return 0; }
    int FlushData(CLogicData*, IFrameCallBack*) override { return 0; }
    int SetEncryptKey(int, const uint8_t*, int) override { return 0; }

private:
    // The WAVEFORMAT fields behind the "fmt " chunk size at stream offset 16.
    struct Header {
        uint32_t chunkSize = 0;
        uint16_t formatTag = 0;
        uint16_t channels = 0;
        uint32_t samplesPerSec = 0;
        uint32_t avgBytesPerSec = 0;
        uint16_t blockAlign = 0;
        uint16_t bitsPerSample = 0;
    };

    int walkFrames(CLogicData* data, IFrameCallBack* sink);

    Header m_header;
    bool m_headerParsed = false;
    bool m_dataFound = false;
    bool m_firstPass = true;
    int m_dataStart = 0;
    int m_frameSize = kFrameSize;
    uint32_t m_dataSize = 0xFFFFFFFFu;
    uint32_t m_consumed = 0;
    int32_t m_counter = 0;
};

} // namespace StreamParser
} // namespace Zolva
