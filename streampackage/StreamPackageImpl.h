// CStreamPackage and CFilePackage: the packager components. Each owns the
// container writer its keyword picks (none for an unknown keyword) and turns
// the caller's property map into the writer's frame descriptor; the writer's
// results become a bool plus the thread's last error. No lock: one thread at
// a time (the local stream source's encoder thread).
#pragma once

#include "infra/infra3/File.h"
#include "streampackage/IStreamPackage.h"

namespace Zolva {
namespace StreamPackage {

class CPackage;
class CRtpPacket;
struct SGOutputInfo;

class CStreamPackageDataImpl : public IStreamPackageData {
public:
    CStreamPackageDataImpl() = default;
    CStreamPackageDataImpl(uint8_t* data, int32_t length) : m_data(data), m_length(length) {}
    uint8_t* getData() override { return m_data; }
    int32_t getLength() override { return m_length; }

private:
    uint8_t* m_data = nullptr;
    int32_t m_length = 0;
};

// Last error codes of the packager front ends (the parsing library's
// numbers, whose texts apply).
enum : uint32_t {
    kPackageNoWriter = 1,
    kPackageWriterFailed = 4,
    kPackageFileError = 5,  // also: a block could not be written to the file
    kPackageNothingPending = 10,
};

class CStreamPackage : public IStreamPackage {
public:
    explicit CStreamPackage(const std::string& type);
    ~CStreamPackage() override;

    void destroy() override { delete this; }
    Infra::CVersion getVersion() override;

    bool inputFrame(uint8_t* data, int32_t length, FrameInfoMap& map) override;
    bool getOutput(Memory::TSharedPtr<IStreamPackageData>& output) override;
    bool inputFrameEx(uint8_t* data, int32_t length, FrameInfoMap& map, Memory::CPacket& packet) override;
    bool setOption(const char* name, int64_t value) override;
    bool getOption(const char* name, int64_t* value) override;
    bool setOptionData(const char* name, const uint8_t* data, int32_t value) override;
    bool getOptionData(const char* name, Memory::TSharedPtr<IStreamPackageData>& output) override;
    bool getCapacity(int kind, const SGCapacityInfo** list, int* count) override;

    class CFactory : public IStreamPackage::IFactory {
    public:
        CFactory();
        ~CFactory() override;
        const char* clsid() override { return "Local"; }
        Component::IUnknown* create(const std::string& type) override;
    };

private:
    static int onStreamOutput(SGOutputInfo* info, void* user);
    bool pack(uint8_t* data, int32_t length, FrameInfoMap& map, Memory::CPacket* packet);
    // The writer when it is the RTP writer, which alone takes the options.
    CRtpPacket* rtpWriter() const;

    CPackage* m_writer = nullptr;
    CStreamPackageDataImpl m_output;
    int32_t m_pending = 0;
};

class CFilePackage : public IFilePackage {
public:
    explicit CFilePackage(const std::string& type);
    // Around a writer made elsewhere (tests), which it owns from now on.
    explicit CFilePackage(CPackage* writer);
    ~CFilePackage() override;

    void destroy() override { delete this; }
    Infra::CVersion getVersion() override;

    bool open(const OutputProc& output) override;
    bool open(const char* fileName) override;
    bool inputFrame(uint8_t* data, int32_t length, FrameInfoMap& map) override;
    bool close() override;
    bool getSeekData(Memory::TSharedPtr<IStreamPackageData>& output, FrameInfoMap& map) override;
    bool getCapacity(int kind, const SGCapacityInfo** list, int* count) override;

    class CFactory : public IFilePackage::IFactory {
    public:
        CFactory();
        ~CFactory() override;
        const char* clsid() override { return "Local"; }
        Component::IUnknown* create(const std::string& type) override;
    };

private:
    static int onFileOutput(SGOutputInfo* info, void* user);
    // Output callback, Init and PackageBegin; false (with the last error)
    // when the writer cannot begin a file.
    bool startWriter();

    CPackage* m_writer = nullptr;
    CStreamPackageDataImpl m_output;
    Infra::CLfsFile m_file;
    OutputProc m_proc;
    bool m_outputFailed = false;  // a block since open did not reach the file
};

// The writer a keyword names, or null; stream and file packagers have
// tables of their own.
CPackage* createStreamWriter(const std::string& type);
CPackage* createFileWriter(const std::string& type);

} // namespace StreamPackage
} // namespace Zolva
