#include "mediaparser/streamparser/FileParserImpl.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"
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

// A frame whose body the reader keeps outside the frame's bytes (an AAC
// chunk's ADTS copy) has no pointer distance; its index entry knows where
// the body lies in the file, and a client that hands the map back must find
// the same frame with it.
void putEntryHeaderLength(const FrameIndexEntry& entry, FrameInfoMap& map)
{
    if (map["headerlen"] == kNoHeaderLength)
        map["headerlen"] = entry.bodyOffset - entry.frameOffset;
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
    const int r = m_analyzer.readFrame(&entry, &frame, nullptr);
    if (r != 0)
        return setResult(r);
    const SP_FRAME_INFO_EX companion = companionOf(entry);
    const SP_FILE_INFO info = fileInfo();
    FrameDataRef ref;
    fillFrameProperties(ref, &frame, &companion, &info, map);
    putEntryHeaderLength(entry, map);
    data = Memory::TSharedPtr<IStreamParserData>(new CStreamParserDataImpl(ref.data, ref.length));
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
    FrameInfoMap map;
    const SP_FILE_INFO info = fileInfo();
    SP_FRAME_INFO_EX companion{};
    if (entry)
        companion = companionOf(*entry);
    FrameDataRef ref;
    fillFrameProperties(ref, frame, entry ? &companion : nullptr, &info, map);
    if (frame && entry)
        putEntryHeaderLength(*entry, map);
    map["process"] = progress;
    if (m_procedure.empty())
        return 0;
    Memory::TSharedPtr<IStreamParserData> data(new CStreamParserDataImpl(ref.data, ref.data ? ref.length : 0));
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
