// CFileParserImpl: the file parser component. Owns the engine that does
// the work; this front end checks arguments, sets the last errors and turns
// records into property maps. Control calls (open, buildIndex, close) come
// from one thread at a time; getProgress, getFrame and getFileInfo may come
// from others while the index is built.
#pragma once

#include "mediaparser/fileanalzyer/FileAnalyzer.h"
#include "mediaparser/streamparser/IFileParser.h"

namespace Zolva {
namespace StreamParser {

class CFileParserImpl : public IFileParser {
public:
    explicit CFileParserImpl(const std::string& streamType);
    ~CFileParserImpl() override;

    void destroy() override { delete this; }
    Infra::CVersion getVersion() override;

    bool open(const char* path) override;
    bool close() override;
    bool buildIndex(const IndexProc& procedure) override;
    bool getProgress(int* progress) override;
    bool getFrame(FrameInfoMap& map, Memory::TSharedPtr<IStreamParserData>& data) override;
    bool getFileInfo(FrameInfoMap& map) override;
    bool setParam(const char* name, const uint8_t* value, int32_t length) override;

    // The engine's callbacks; the last argument is the parser (null: 0 and
    // nothing done).
    static int onIndexFrameThunk(CFileAnalyzer* analyzer, SP_FRAME_INFO* frame, FrameIndexEntry* entry,
                                 int progress, void* parser);
    static int onFileInfoThunk(CFileAnalyzer* analyzer, SP_FILE_INFO* info, void* parser);

    // Registers under "FileParser" for "Local" while it lives.
    class CFactory : public IFileParser::IFactory {
    public:
        CFactory();
        ~CFactory() override;
        const char* clsid() override { return "Local"; }
        Component::IUnknown* create(const std::string& streamType) override;
    };

private:
    int reportFrame(SP_FRAME_INFO* frame, FrameIndexEntry* entry, int progress);
    SP_FILE_INFO fileInfo();

    CFileAnalyzer m_analyzer;
    std::string m_path;
    IndexProc m_procedure;
    // Written by the indexing thread, read by callers.
    CSPMutex m_infoLock;
    SP_FILE_INFO m_fileInfo{};
    int32_t m_streamType;
};

} // namespace StreamParser
} // namespace Zolva
