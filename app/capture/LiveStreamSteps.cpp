#include "app/capture/LiveStreamSteps.h"

#include <atomic>

#include "infra/memory/Packet.h"
#include "streampackage/davpacket/DavPacket.h"
#include "streampackage/tool/FrameDescriptor.h"

namespace Zolva {
namespace Local {

namespace {

std::atomic<LiveStreamParserMaker> g_parserMaker{nullptr};
std::atomic<LiveStreamPackagerMaker> g_packagerMaker{nullptr};

class CZvavPackager : public ILiveStreamPackager
{
public:
    CZvavPackager() { m_writer.Init(); }

    bool inputFrameEx(const uint8_t* body, int32_t length, StreamParser::FrameInfoMap& map,
                      Memory::CPacket& packet) override
    {
        if (!packet.valid() || body == nullptr || length < 0)
            return false;
        StreamPackage::SGFrameInfo info{};
        info.frame_pointer = const_cast<uint8_t*>(body); // written only when a key is set; none is
        info.frame_size = length;
        StreamPackage::buildFrameInfo(map, info);
        const int rc = m_writer.InputData(&info, &packet);
        StreamPackage::freeFrameInfo(info);
        return rc == StreamPackage::kSGOk;
    }

private:
    StreamPackage::CDavPacket m_writer;
};

} // namespace

void setLiveStreamParserMaker(LiveStreamParserMaker maker)
{
    g_parserMaker = maker;
}

void setLiveStreamPackagerMaker(LiveStreamPackagerMaker maker)
{
    g_packagerMaker = maker;
}

std::unique_ptr<ILiveStreamParser> makeLiveStreamParser()
{
    LiveStreamParserMaker maker = g_parserMaker;
    return maker != nullptr ? maker() : nullptr;
}

std::unique_ptr<ILiveStreamPackager> makeLiveStreamPackager()
{
    LiveStreamPackagerMaker maker = g_packagerMaker;
    return maker != nullptr ? maker() : makeZvavPackager();
}

std::unique_ptr<ILiveStreamPackager> makeZvavPackager()
{
    return std::make_unique<CZvavPackager>();
}

} // namespace Local
} // namespace Zolva
