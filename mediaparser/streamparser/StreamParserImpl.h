// CStreamParserImpl: the stream parser component. Owns one stream analyzer,
// which does the work; this front end translates names, results and codes.
// No lock: one thread at a time (the local stream source's encoder thread).
#pragma once

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamparser/IStreamParser.h"

namespace Zolva {
namespace StreamParser {

// The version both parser components report.
Infra::CVersion parserVersion();

class CStreamParserImpl : public IStreamParser {
public:
    explicit CStreamParserImpl(const std::string& streamType);
    ~CStreamParserImpl() override;

    void destroy() override { delete this; }
    Infra::CVersion getVersion() override;

    bool inputData(uint8_t* data, int32_t length) override;
    bool getFrame(FrameInfoMap& map, Memory::TSharedPtr<IStreamParserData>& data) override;
    bool reset() override;
    bool setOption(const char* name, int64_t value) override;
    bool getParam(const char* name, int64_t* value) override;
    bool setParam(const char* name, const uint8_t* data, int32_t length) override;

    // Registers under "StreamParser" for "Local" while it lives.
    class CFactory : public IStreamParser::IFactory {
    public:
        CFactory();
        ~CFactory() override;
        const char* clsid() override { return "Local"; }
        Component::IUnknown* create(const std::string& streamType) override;
    };

private:
    CStreamAnalyzer m_analyzer;
};

} // namespace StreamParser
} // namespace Zolva
