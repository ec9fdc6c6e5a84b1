// Base of every stream reader: a template scan that slides a 32-bit window
// over the logical bytes, asks the reader whether the window is a frame
// header, lets it describe the frame, delivers each complete frame to the
// sink and keeps the start of an incomplete one for the next call.
//
// A reader supplies the hooks; the base keeps only the sink of the current
// call and the last header word a reader chose to remember. Runs on the
// analyzer's thread; starts no thread and takes no lock.
#pragma once

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"

namespace Zolva {
namespace StreamParser {

class CStreamParseBase : public IStreamAnalzyer {
public:
    // A frame whose end is still open when this many bytes lie behind its
    // start is given up and the scan goes on behind its header: a stream
    // that never completes a frame cannot make the window grow without end.
    static constexpr int kMaxPendingFrame = 32 * 1024 * 1024;

    CStreamParseBase() = default;
    ~CStreamParseBase() override = default;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    // ParseData with the scan starting at `start`: the bytes in front of it
    // are consumed unseen. A reader that takes over from another one uses it
    // to skip what the other has already delivered.
    int ParseFrom(CLogicData* data, IFrameCallBack* sink, int start);
    int GetStreamType() override = 0;
    bool GetParam(const char* name, int64_t* value) override { return true; }
    bool SetOption(const char* name, int64_t value) override { return true; }
    int Init() override { return 0; }
    int FlushData(CLogicData* data, IFrameCallBack* sink) override { return 0; }
    int SetEncryptKey(int keyType, const uint8_t* key, int keyLength) override { return 0; }

protected:
    // Hooks of the scan.
    virtual bool IsFrameHeader(uint32_t window) = 0;
    // Describes the frame whose header starts at pos; false while it is not
    // complete. Sets frameptr, bodyptr and framedatalen (at least 4), and
    // valid: 0 lets CheckFrameEnd look at the end, 2 leaves the end to be
    // found at the next header, anything else takes the frame as described.
    virtual bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) = 0;
    virtual void CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) = 0;
    // Header test of FindFrameEnd, without side effects.
    virtual bool IsHeaderWord(uint32_t window) = 0;
    virtual void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex);
    virtual void BeginParse() {}
    // endIndex is the position of the last byte of the next header word.
    virtual void SetFrameLength(int framePos, uint32_t window, int endIndex, SP_FRAME_INFO* info);
    virtual void EndParse() {}
    // Finds the next header behind the one at pos and sets the length.
    virtual bool FindFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info);

    // A search for the end of the frame at pos that did not find it goes on
    // with the next piece from where it stopped, so a frame arriving in
    // small pieces is searched once. ResumeSearch answers the first position
    // whose word (four bytes from there on) the search of this frame must
    // look at, given it would begin at `from`; SearchStopped notes that the
    // search got to the end of the data, SearchEnded that it found the end.
    int ResumeSearch(CLogicData* data, int pos, int from) const;
    void SearchStopped(CLogicData* data, int pos);
    void SearchEnded() { m_searchFrame = -1; }

    IFrameCallBack* m_frameCallBack = nullptr;
    uint32_t m_lastHeader = 0;
    int64_t m_searchFrame = -1;
    int64_t m_searchedTo = 0;
    uint32_t m_searchClears = 0;
    // Readers with larger or smaller frames may change the limit.
    int m_maxPendingFrame = kMaxPendingFrame;
};

} // namespace StreamParser
} // namespace Zolva
