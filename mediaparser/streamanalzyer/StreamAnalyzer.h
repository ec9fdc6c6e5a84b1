// CStreamAnalyzer: the engine behind the stream parser component. Keeps the
// stream's bytes in a logical data window, decides the stream type once
// (from the name the parser was created with, or by detection over a second
// window), creates the reader for that type, drives it over the window on
// every input and queues the frames it reports until they are popped.
//
// Owns both windows, the reader and the queued records; the records point
// into the main window (valid until the next input or reset). One thread at
// a time; no lock.
#pragma once

#include <cstdint>
#include <deque>

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/SPError.h"
#include "mediaparser/streamanalzyer/StreamTypeDetector.h"

namespace Zolva {
namespace StreamParser {

// Internal codes of the analyzer besides those of SPResult.
enum : int {
    kSPNoFrame = 14,
    kSPTypeUndecided = 15,
};

class CStreamAnalyzer : public IFrameCallBack, public IGetError {
public:
    // Undecided bytes are kept up to this size; beyond it only the last four.
    static constexpr int kMaxUndecided = 4 * 1024 * 1024;

    explicit CStreamAnalyzer(int32_t sizeHint = 512000);
    ~CStreamAnalyzer() override;
    CStreamAnalyzer(const CStreamAnalyzer&) = delete;
    CStreamAnalyzer& operator=(const CStreamAnalyzer&) = delete;

    // Record stream type to parse (0: detect from the data); reserves the
    // windows. Answers the main window's result.
    int prepare(int32_t streamType);
    // Takes one piece: frames not popped since the last input are dropped.
    int input(const uint8_t* data, int length);
    // The oldest frame, 14 when there is none.
    int pop(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex);
    // Drops the queued frames and the buffered bytes; the reader, its state
    // and the decided type stay.
    int reset();
    int setKey(int32_t kind, const uint8_t* key, int length);
    bool setOption(const char* name, int64_t value);
    bool getParam(const char* name, int64_t* value);
    int32_t getStreamType() const { return m_streamType; }
    int releaseReader();
    int32_t getError() override { return m_error.get(); }

    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

    // A new reader for a record stream type, or null for a type without one.
    static IStreamAnalzyer* createStreamAnalyzer(int32_t streamType);

private:
    int detectAndCreate();
    int fail(int code)
    {
        m_error.set(code);
        return code;
    }

    int32_t m_sizeHint;
    bool m_detected = false;
    CError m_error;
    CLogicData m_main;
    CLogicData m_probe;
    IStreamAnalzyer* m_reader = nullptr;
    std::deque<SP_FRAME_INFO> m_frames;
    std::deque<SP_FRAME_INFO_EX> m_companions;
    int32_t m_streamType = 0;
    int32_t m_keyKind = 0;
    SPDataBuffer m_key;
    StreamTypeDetector m_detector;
};

} // namespace StreamParser
} // namespace Zolva
