// The index procedure of the "FileParser" tests: keeps every frame's map,
// bytes and the body its map points to, and the last call apart; a gate may
// hold the indexing thread before a frame is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "infra/memory/SharedPtr.h"
#include "mediaparser/streamparser/IFileParser.h"
#include "mediaparser/tests/FrameBodyCheck.h"

namespace FileParserTest {

using Bytes = std::vector<uint8_t>;

struct Indexed {
    Zolva::StreamParser::FrameInfoMap map;
    Bytes bytes;
    Bytes body; // "framebodylen" bytes at "headerlen"
};

class Collector {
public:
    bool onFrame(Zolva::StreamParser::FrameInfoMap& map,
                 Zolva::Memory::TSharedPtr<Zolva::StreamParser::IStreamParserData> data)
    {
        Indexed f{map, {}, {}};
        if (data && data->getData() && data->getLength() > 0)
            f.bytes.assign(data->getData(), data->getData() + data->getLength());
        const bool last = map.count("frametype") == 0;
        if (!last) {
            EXPECT_TRUE(FrameBodyCheck::readBody(map, data.get(), f.body)) << "indexed frame " << map["fileindex"];
        }
        if (gate && !last)
            gate(size());
        std::lock_guard<std::mutex> lock(m_lock);
        (last ? finals : frames).push_back(std::move(f));
        return true;
    }

    size_t size()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return frames.size();
    }
    bool done()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return !finals.empty();
    }

    Zolva::StreamParser::IFileParser::IndexProc procedure()
    {
        return Zolva::StreamParser::IFileParser::IndexProc(&Collector::onFrame, this);
    }

    std::function<void(size_t)> gate;
    std::vector<Indexed> frames;
    std::vector<Indexed> finals;

private:
    std::mutex m_lock;
};

} // namespace FileParserTest
