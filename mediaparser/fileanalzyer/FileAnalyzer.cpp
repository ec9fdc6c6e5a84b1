#include "mediaparser/fileanalzyer/FileAnalyzer.h"

#include <memory>
#include <new>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/streamanalzyer/StreamTypeDetector.h"

namespace Zolva {
namespace StreamParser {

namespace {
constexpr int kProbeReserve = 0x4000;
}

CFileAnalyzer::~CFileAnalyzer()
{
    stop();
}

int CFileAnalyzer::start(int32_t streamType, const char* path, IndexCallback indexCallback,
                         FileInfoCallback fileInfoCallback, void* user)
{
    // A run is not restarted from its own callbacks: the thread is still on.
    if (m_indexing.load() || isCurrentThread())
        return kSPThreadFailed;
    stop();
    m_indexCallback = indexCallback;
    m_fileInfoCallback = fileInfoCallback;
    m_user = user;
    m_streamType = streamType;
    m_probe.init(kProbeReserve);
    m_file = createFileManipulate(path, IFileManipulate::modeRead);
    if (!m_file || !m_file->isOpen())
        return finish(kSPFileOpenFailed);
    if (!prepareAnalyzer() || !m_fileAnalyzer)
        return finish(kSPCannotParse);
    m_indexing.store(true);
    if (!CSPThread::start()) {
        m_indexing.store(false);
        return finish(kSPThreadFailed);
    }
    return finish(kSPOk);
}

bool CFileAnalyzer::prepareAnalyzer()
{
    {
        CSPAutoMutexLock guard(m_lock);
        delete m_fileAnalyzer;
        m_fileAnalyzer = nullptr;
    }
    if (!m_file->isOpen())
        return false;
    int32_t type = m_streamType;
    if (type == 0) {
        std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kProbePiece]);
        if (!piece) {
            finish(kSPNoMemory);
            return false;
        }
        StreamTypeDetector detector;
        while (type == 0) {
            const int64_t got = m_file->read(piece.get(), kProbePiece);
            if (got <= 0 || m_probe.setInput(piece.get(), int(got)) != kSPOk) {
                m_probe.clear();
                finish(kSPCannotParse);
                return false;
            }
            type = detector.detect(&m_probe);
        }
        // The probe points into the piece, which goes now.
        m_probe.clear();
        m_file->seek(0, IFileManipulate::fromStart);
    }
    IFileAnalzyer* analyzer = createFileAnalyzer(type);
    if (analyzer)
        analyzer->setKey(m_keyKind, m_key.data(), m_key.length());
    CSPAutoMutexLock guard(m_lock);
    m_fileAnalyzer = analyzer;
    return true;
}

void CFileAnalyzer::threadBody()
{
    // The analyzer and the file stay as start left them until stop has
    // waited for this thread.
    const int code = m_fileAnalyzer ? m_fileAnalyzer->ParseFile(m_file, this) : kSPCannotParse;
    finish(code);
    // The run is over before its end is told: a client that, on hearing it,
    // starts the next run from another thread is not refused as if this one
    // still went on (a start from the callback itself is refused). Frames
    // are read through the analyzer's own handle, not this one; a start from
    // another thread waits for this thread before it touches the procedure.
    if (m_file && m_file->isOpen())
        m_file->close();
    m_indexing.store(false);
    if (m_indexCallback)
        m_indexCallback(this, nullptr, nullptr, 100, m_user);
}

int CFileAnalyzer::stop()
{
    if (isCurrentThread()) {
        CSPAutoMutexLock guard(m_lock);
        if (m_fileAnalyzer)
            m_fileAnalyzer->stop();
        return kSPOk;
    }
    {
        CSPAutoMutexLock guard(m_lock);
        if (m_fileAnalyzer)
            m_fileAnalyzer->stop();
    }
    // Without the lock: the callbacks of the run may read frames meanwhile.
    CSPThread::stop();
    m_indexing.store(false);
    if (m_file) {
        m_file->close();
        m_file = FilePtr();
    }
    m_user = nullptr;
    m_indexCallback = nullptr;
    CSPAutoMutexLock guard(m_lock);
    delete m_fileAnalyzer;
    m_fileAnalyzer = nullptr;
    return kSPOk;
}

int CFileAnalyzer::getProgress(int* progress)
{
    if (!progress)
        return kSPBadParam;
    CSPAutoMutexLock guard(m_lock);
    if (m_lastCode.load() == kSPCannotParse || !m_fileAnalyzer) {
        *progress = 100;
        return kSPOk;
    }
    return m_fileAnalyzer->getProgress(progress);
}

int CFileAnalyzer::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex)
{
    return readFrame(entry, frame, ex, nullptr, nullptr);
}

int CFileAnalyzer::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex, FrameKeeper keep,
                             void* user)
{
    CSPAutoMutexLock guard(m_lock);
    if (!m_fileAnalyzer)
        return kSPBadParam;
    const int r = m_fileAnalyzer->readFrame(entry, frame, ex);
    if (r != kSPOk || !keep)
        return r;
    return keep(frame, user);
}

int CFileAnalyzer::setKey(int32_t kind, const uint8_t* key, int length)
{
    m_keyKind = kind;
    m_key.release();
    if (key && length > 0)
        m_key.assign(key, length);
    return kSPOk;
}

int CFileAnalyzer::onIndex(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*)
{
    if (!m_indexCallback)
        return 0;
    int progress = 0;
    m_fileAnalyzer->getProgress(&progress);
    return m_indexCallback(this, frame, entry, progress, m_user);
}

int CFileAnalyzer::onFileInfo(SP_FILE_INFO* info)
{
    return m_fileInfoCallback ? m_fileInfoCallback(this, info, m_user) : 0;
}

} // namespace StreamParser
} // namespace Zolva
