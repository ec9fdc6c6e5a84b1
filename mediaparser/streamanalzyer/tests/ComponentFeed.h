// Feeds a byte stream in pieces through a "StreamParser" component made with
// a type name ("UNKNOWN" detects) and keeps what getFrame hands out: the
// frame's map, a copy of its bytes and of the body the map points to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "mediaparser/tests/FrameBodyCheck.h"

namespace ReaderTest {

struct ParsedFrame {
    Zolva::StreamParser::FrameInfoMap map;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> body; // "framebodylen" bytes at "headerlen"
};

inline std::vector<ParsedFrame> parseWithComponent(const std::string& type, const std::vector<uint8_t>& data,
                                                   size_t piece)
{
    using namespace Zolva;
    Component::initComponentFramework();
    StreamParser::registerStreamParser();
    Component::TComPtr<StreamParser::IStreamParser> parser =
        Component::createComponentObject<StreamParser::IStreamParser>(type, Component::localClassId,
                                                                      Component::emptyServerInfo);
    std::vector<ParsedFrame> out;
    if (!parser)
        return out;
    // The parser may decrypt in place: it gets its own copy.
    std::vector<uint8_t> copy(data);
    for (size_t off = 0; off < copy.size(); off += piece) {
        parser->inputData(copy.data() + off, int32_t(std::min(piece, copy.size() - off)));
        ParsedFrame f;
        Memory::TSharedPtr<StreamParser::IStreamParserData> bytes;
        while (parser->getFrame(f.map, bytes)) {
            if (bytes && bytes->getData())
                f.bytes.assign(bytes->getData(), bytes->getData() + bytes->getLength());
            EXPECT_TRUE(FrameBodyCheck::readBody(f.map, bytes.get(), f.body)) << "frame " << out.size();
            out.push_back(std::move(f));
            f = ParsedFrame();
        }
    }
    return out;
}

} // namespace ReaderTest
