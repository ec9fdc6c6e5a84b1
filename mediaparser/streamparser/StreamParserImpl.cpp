#include "mediaparser/streamparser/StreamParserImpl.h"

#include <cstring>
#include <new>

#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"
#include "mediaparser/streamparser/FrameData.h"
#include "mediaparser/streamparser/StreamTypeName.h"

namespace Zolva {
namespace StreamParser {

namespace {
constexpr int32_t kWindowHint = 512000;

bool setResult(int internal)
{
    Infra::setLastError(mapErrorCode(internal));
    return internal == 0;
}
} // namespace

CStreamParserImpl::CStreamParserImpl(const std::string& streamType) : m_analyzer(kWindowHint)
{
    m_analyzer.prepare(streamTypeFromName(streamType));
}

CStreamParserImpl::~CStreamParserImpl()
{
    m_analyzer.releaseReader();
}

Infra::CVersion parserVersion()
{
    return Infra::CVersion("Application", 1, 0, 0, "$Rev: 23572 $", "Aug 15 2017");
}

Infra::CVersion CStreamParserImpl::getVersion()
{
    return parserVersion();
}

bool CStreamParserImpl::inputData(uint8_t* data, int32_t length)
{
    return setResult(m_analyzer.input(data, length));
}

bool CStreamParserImpl::getFrame(FrameInfoMap& map, Memory::TSharedPtr<IStreamParserData>& data)
{
    SP_FRAME_INFO info{};
    SP_FRAME_INFO_EX ex{};
    if (m_analyzer.pop(&info, &ex) != 0)
        return false;
    // The bytes first: a body the reader rebuilt elsewhere moves behind the
    // frame's bytes, and the map then says where.
    data = takeFrameData(info, FrameCopy::whenRebuilt);
    FrameDataRef ref;
    fillFrameProperties(ref, &info, nullptr, nullptr, map);
    return true;
}

bool CStreamParserImpl::reset()
{
    return setResult(m_analyzer.reset());
}

bool CStreamParserImpl::setOption(const char* name, int64_t value)
{
    return m_analyzer.setOption(name, value);
}

bool CStreamParserImpl::getParam(const char* name, int64_t* value)
{
    if (name && strcmp(name, "streamtype") == 0) {
        if (!value)
            return false;
        *value = mapStreamType(m_analyzer.getStreamType());
        return true;
    }
    return m_analyzer.getParam(name, value);
}

bool CStreamParserImpl::setParam(const char* name, const uint8_t* data, int32_t length)
{
    if (!name || !data)
        return false;
    if (strcmp(name, "encryptkey_aes") != 0)
        return false;
    return setResult(m_analyzer.setKey(1, data, length));
}

CStreamParserImpl::CFactory::CFactory()
{
    registerFactory(IStreamParser::iid());
}

CStreamParserImpl::CFactory::~CFactory()
{
    unregisterFactory(IStreamParser::iid());
}

Component::IUnknown* CStreamParserImpl::CFactory::create(const std::string& streamType)
{
    return new (std::nothrow) CStreamParserImpl(streamType);
}

} // namespace StreamParser
} // namespace Zolva
