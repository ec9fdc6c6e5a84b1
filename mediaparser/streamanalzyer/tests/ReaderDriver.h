// Drives a stream reader the way the analyzer does (one logic data window,
// one ParseData per piece) and keeps a copy of every delivered frame, so the
// frames can be looked at after the window has moved on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/LogicData.h"

namespace ReaderTest {

struct Frame {
    Zolva::StreamParser::SP_FRAME_INFO info{};
    Zolva::StreamParser::SP_FRAME_INFO_EX ex{};
    bool hasEx = false;
    std::vector<uint8_t> bytes; // frameptr .. framedatalen
    std::vector<uint8_t> body;  // bodyptr .. framebodylen
};

class Sink : public Zolva::StreamParser::IFrameCallBack {
public:
    int OnFrame(Zolva::StreamParser::SP_FRAME_INFO* info, Zolva::StreamParser::SP_FRAME_INFO_EX* ex) override
    {
        Frame f;
        f.info = *info;
        if (ex) {
            f.ex = *ex;
            f.hasEx = true;
        }
        if (info->frameptr && info->framedatalen > 0)
            f.bytes.assign(info->frameptr, info->frameptr + info->framedatalen);
        if (info->bodyptr && info->framebodylen > 0)
            f.body.assign(info->bodyptr, info->bodyptr + info->framebodylen);
        frames.push_back(std::move(f));
        return 0;
    }
    std::vector<Frame> frames;
};

class Driver {
public:
    explicit Driver(Zolva::StreamParser::IStreamAnalzyer* reader) : m_reader(reader) { m_window.init(); }

    int feed(const uint8_t* data, size_t length)
    {
        int r = m_window.setInput(data, int(length));
        if (r != 0)
            return r;
        return m_reader->ParseData(&m_window, &sink);
    }
    // Pieces of `piece` bytes (the last one shorter).
    void feedAll(const std::vector<uint8_t>& data, size_t piece)
    {
        for (size_t off = 0; off < data.size(); off += piece)
            feed(data.data() + off, std::min(piece, data.size() - off));
    }
    int flush() { return m_reader->FlushData(&m_window, &sink); }
    // Bytes the reader kept for the next piece (starts and ends an empty
    // pass that carries them all on).
    int carried()
    {
        static const uint8_t none = 0;
        m_window.setInput(&none, 0);
        int n = m_window.size();
        m_window.consume(0);
        return n;
    }

    Zolva::StreamParser::CLogicData& window() { return m_window; }
    Sink sink;

private:
    std::unique_ptr<Zolva::StreamParser::IStreamAnalzyer> m_reader;
    Zolva::StreamParser::CLogicData m_window;
};

} // namespace ReaderTest
