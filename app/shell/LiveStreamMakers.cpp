#include "app/shell/LiveStreamMakers.h"

#include <cstdint>
#include <string>

#include "app/capture/LiveStreamSteps.h"
#include "infra/component/Component.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "streampackage/IStreamPackage.h"

namespace Zolva {
namespace Service {

namespace {

using Component::TComPtr;

class CComponentParser : public Local::ILiveStreamParser {
public:
    explicit CComponentParser(TComPtr<StreamParser::IStreamParser> parser) : m_parser(std::move(parser)) {}

    bool inputData(const uint8_t* data, int32_t length) override
    {
        // The parser only reads the bytes (they are not encrypted ZVAV).
        return m_parser->inputData(const_cast<uint8_t*>(data), length);
    }

    bool getFrame(StreamParser::FrameInfoMap& map, const uint8_t*& frame, int32_t& frameLength) override
    {
        map.clear();
        if (!m_parser->getFrame(map, m_frame) || !m_frame)
            return false;
        frame = m_frame->getData();
        frameLength = m_frame->getLength();
        // A body the parser rebuilt (not the encoder's H.264, whose bodies
        // are its frames) lies right behind the frame's bytes, in the block
        // the data object holds: the header is then the whole frame.
        const int64_t header = map["headerlen"];
        const int64_t body = map["framebodylen"];
        if (header == frameLength && body > 0 && header + body <= INT32_MAX)
            frameLength = int32_t(header + body);
        return true;
    }

private:
    TComPtr<StreamParser::IStreamParser> m_parser;
    Memory::TSharedPtr<StreamParser::IStreamParserData> m_frame;
};

class CComponentPackager : public Local::ILiveStreamPackager {
public:
    explicit CComponentPackager(TComPtr<StreamPackage::IStreamPackage> packager) : m_packager(std::move(packager)) {}

    bool inputFrameEx(const uint8_t* body, int32_t length, StreamParser::FrameInfoMap& map,
                      Memory::CPacket& packet) override
    {
        return m_packager->inputFrameEx(const_cast<uint8_t*>(body), length, map, packet);
    }

private:
    TComPtr<StreamPackage::IStreamPackage> m_packager;
};

std::unique_ptr<Local::ILiveStreamParser> makeParser()
{
    TComPtr<StreamParser::IStreamParser> parser = Component::createComponentObject<StreamParser::IStreamParser>(
        std::string("UNKNOWN"), Component::localClassId, Component::emptyServerInfo);
    if (!parser)
        return nullptr;
    return std::make_unique<CComponentParser>(std::move(parser));
}

std::unique_ptr<Local::ILiveStreamPackager> makePackager()
{
    TComPtr<StreamPackage::IStreamPackage> packager =
        Component::createComponentObject<StreamPackage::IStreamPackage>(
            std::string("DAV"), Component::localClassId, Component::emptyServerInfo);
    if (!packager)
        return Local::makeZvavPackager();
    return std::make_unique<CComponentPackager>(std::move(packager));
}

} // namespace

void installLiveStreamMakers()
{
    Local::setLiveStreamParserMaker(&makeParser);
    Local::setLiveStreamPackagerMaker(&makePackager);
}

} // namespace Service
} // namespace Zolva
