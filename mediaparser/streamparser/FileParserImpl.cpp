#include "mediaparser/streamparser/FileParserImpl.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"
#include "mediaparser/streamparser/FrameData.h"
#include "mediaparser/streamparser/StreamParserImpl.h"
#include "mediaparser/streamparser/StreamTypeName.h"

namespace Zolva {
namespace StreamParser {

namespace {

bool setResult(int internal)
{
    Infra::setLastError(mapErrorCode(internal));
    return internal == 0;
}

// The bytes a client gets from getFrame are its own: they outlive the
// analyzer's next read (another thread's getFrame) and a close.
int keepFrameData(SP_FRAME_INFO* frame, void* out)
{
    Memory::TSharedPtr<IStreamParserData>& data = *static_cast<Memory::TSharedPtr<IStreamParserData>*>(out);
    data = takeFrameData(*frame, FrameCopy::always);
    return data ? kSPOk : kSPNoMemory;
}

} // namespace

CFileParserImpl::CFileParserImpl(const std::string& streamType) : m_streamType(streamTypeFromName(streamType)) {}

CFileParserImpl::~CFileParserImpl()
{
    m_analyzer.stop();
}

Infra::CVersion CFileParserImpl::getVersion()
{
    return parserVersion();
}

bool CFileParserImpl::open(const char* path)
{
    if (!path) {
        Infra::setLastError(kParserInvalidHandle);
        return false;
    }
    m_path = path;
    // Only a test: the run opens its own file object.
    if (!createFileManipulate(path, IFileManipulate::modeRead)->isOpen()) {
        Infra::setLastError(kParserFileOpen);
        return false;
    }
    Infra::setLastError(kParserOk);
    return true;
}

bool CFileParserImpl::close()
{
    return setResult(m_analyzer.stop());
}

bool CFileParserImpl::buildIndex(const IndexProc& procedure)
{
    // The running thread calls the stored procedure and reads the stored
    // information: neither changes under it.
    if (m_analyzer.isIndexing())
        return setResult(kSPThreadFailed);
    m_procedure = procedure;
    {
        CSPAutoMutexLock guard(m_infoLock);
        m_fileInfo = SP_FILE_INFO{};
    }
    return setResult(m_analyzer.start(m_streamType, m_path.c_str(), &CFileParserImpl::onIndexFrameThunk,
                                      &CFileParserImpl::onFileInfoThunk, this));
}

bool CFileParserImpl::getProgress(int* progress)
{
    return setResult(m_analyzer.getProgress(progress));
}

SP_FILE_INFO CFileParserImpl::fileInfo()
{
    CSPAutoMutexLock guard(m_infoLock);
    return m_fileInfo;
}

bool CFileParserImpl::getFrame(FrameInfoMap& map, Memory::TSharedPtr<IStreamParserData>& data)
{
    FrameIndexEntry entry{};
    // A number no index can hold must not wrap onto a real frame.
    const int64_t number = map["fileindex"];
    entry.indexNumber = number < 0 || number > INT32_MAX ? -1 : int32_t(number);
    entry.frameOffset = map["fileoffset"];
    entry.bodyOffset = entry.frameOffset + map["headerlen"];
    SP_FRAME_INFO frame{};
    Memory::TSharedPtr<IStreamParserData> bytes;
    const int r = m_analyzer.readFrame(&entry, &frame, nullptr, &keepFrameData, &bytes);
    if (r != 0)
        return setResult(r);
    const SP_FRAME_INFO_EX companion = companionOf(entry);
    const SP_FILE_INFO info = fileInfo();
    FrameDataRef ref;
    fillFrameProperties(ref, &frame, &companion, &info, map);
    data = bytes;
    return setResult(0);
}

bool CFileParserImpl::getFileInfo(FrameInfoMap& map)
{
    const SP_FILE_INFO info = fileInfo();
    FrameDataRef ref;
    fillFrameProperties(ref, nullptr, nullptr, &info, map);
    return true;
}

bool CFileParserImpl::setParam(const char* name, const uint8_t* value, int32_t length)
{
    if (!name || !value)
        return false;
    if (std::strcmp(name, "encryptkey_aes") != 0)
        return true;
    return setResult(m_analyzer.setKey(1, value, length));
}

int CFileParserImpl::reportFrame(SP_FRAME_INFO* frame, FrameIndexEntry* entry, int progress)
{
    if (m_procedure.empty())
        return 0;
    FrameInfoMap map;
    const SP_FILE_INFO info = fileInfo();
    SP_FRAME_INFO_EX companion{};
    if (entry)
        companion = companionOf(*entry);
    // The analyzer's record stays as it reported it.
    SP_FRAME_INFO record{};
    Memory::TSharedPtr<IStreamParserData> data;
    if (frame) {
        record = *frame;
        data = takeFrameData(record, FrameCopy::whenRebuilt);
    } else {
        data = Memory::TSharedPtr<IStreamParserData>(new CStreamParserDataImpl(nullptr, 0));
    }
    FrameDataRef ref;
    fillFrameProperties(ref, frame ? &record : nullptr, entry ? &companion : nullptr, &info, map);
    map["process"] = progress;
    return m_procedure(map, data) ? 0 : -1;
}

int CFileParserImpl::onIndexFrameThunk(CFileAnalyzer*, SP_FRAME_INFO* frame, FrameIndexEntry* entry, int progress,
                                       void* parser)
{
    return parser ? static_cast<CFileParserImpl*>(parser)->reportFrame(frame, entry, progress) : 0;
}

int CFileParserImpl::onFileInfoThunk(CFileAnalyzer*, SP_FILE_INFO* info, void* parser)
{
    if (!parser || !info)
        return 0;
    CFileParserImpl* self = static_cast<CFileParserImpl*>(parser);
    CSPAutoMutexLock guard(self->m_infoLock);
    self->m_fileInfo = *info;
    return 0;
}

CFileParserImpl::CFactory::CFactory()
{
    registerFactory(IFileParser::iid());
}

CFileParserImpl::CFactory::~CFactory()
{
    unregisterFactory(IFileParser::iid());
}

Component::IUnknown* CFileParserImpl::CFactory::create(const std::string& streamType)
{
    return new (std::nothrow) CFileParserImpl(streamType);
}

} // namespace StreamParser
} // namespace Zolva
