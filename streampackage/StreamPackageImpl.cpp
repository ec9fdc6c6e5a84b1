#include "streampackage/StreamPackageImpl.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"
#include "infra/memory/Packet.h"
#include "streampackage/asfpacket/AsfPacket.h"
#include "streampackage/avipacket/AviPacket.h"
#include "streampackage/davpacket/DavPacket.h"
#include "streampackage/flvpacket/FlvPacket.h"
#include "streampackage/mkvpacket/MkvPacket.h"
#include "streampackage/mp4packet/Mp4Packet.h"
#include "streampackage/pspacket/PsPacket.h"
#include "streampackage/rtppacket/RtpPacket.h"
#include "streampackage/tspacket/TsPacket.h"
#include "streampackage/wavpacket/WavPacket.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

namespace {

CPackage* newWriter(int32_t typeCode)
{
    switch (typeCode) {
    case CRtpPacket::kTypeCode:
        return new (std::nothrow) CRtpPacket(typeCode);
    case CDavPacket::kTypeCode:
        return new (std::nothrow) CDavPacket(typeCode);
    case CPsPacket::kTypeStandard:
    case CPsPacket::kTypeZvps:
    case CPsPacket::kTypeGays:
    case CPsPacket::kTypeGd:
        return new (std::nothrow) CPsPacket(typeCode);
    case CTsPacket::kTypeCode:
        return new (std::nothrow) CTsPacket(typeCode);
    case CAviPacket::kTypeCode:
        return new (std::nothrow) CAviPacket(typeCode);
    case CMkvPacket::kTypeCode:
        return new (std::nothrow) CMkvPacket(typeCode);
    case CMp4Packet::kTypeMp4:
    case CMp4Packet::kType3gp:
    case CMp4Packet::kTypeMov:
    case CMp4Packet::kTypeMp464:
    case CMp4Packet::kTypeMov64:
    case CMp4Packet::kTypeMp4NoSeek:
        return new (std::nothrow) CMp4Packet(typeCode);
    case CAsfPacket::kTypeFile:
    case CAsfPacket::kTypeStream:
        return new (std::nothrow) CAsfPacket(typeCode);
    case CFlvPacket::kTypeFile:
    case CFlvPacket::kTypeStream:
        return new (std::nothrow) CFlvPacket(typeCode);
    case CWavPacket::kTypeCode:
        return new (std::nothrow) CWavPacket(typeCode);
    default:
        return nullptr;
    }
}

struct Keyword {
    const char* upper;
    const char* lower;
    int32_t typeCode;
};

const Keyword kStreamKeywords[] = {
    {"ASF", "asf", 5},   {"FLV", "flv", 8},          {"DAV", "dav", 3},       {"RTP", "rtp", 9},
    {"TS", "ts", 10},    {"PS", "ps", 11},           {"ZVPS", "zvps", 17},    {"GAYSPS", "gaysps", 18},
    {"GDPS", "gdps", 20},
};

const Keyword kFileKeywords[] = {
    {"MOV64", "mov64", 15}, {"MP464", "mp464", 14}, {"MP4NOSEEK", "mp4noseek", 12}, {"MP4", "mp4", 0},
    {"3GP", "3gp", 7},      {"MOV", "mov", 6},      {"ASF", "asf", 1},              {"MKV", "mkv", 13},
    {"AVI", "avi", 2},      {"DAV", "dav", 3},      {"FLV", "flv", 4},              {"WAV", "wav", 16},
};

template <size_t N>
CPackage* writerFor(const Keyword (&table)[N], const std::string& type)
{
    for (const Keyword& k : table) {
        if (type == k.upper || type == k.lower)
            return newWriter(k.typeCode);
    }
    return nullptr;
}

Infra::CVersion packagerVersion()
{
    return Infra::CVersion("Application", 1, 0, 0, "$Rev: 23572 $", "Mar  2 2018");
}

// The writer's capacity table of a frame kind; when the writer refuses, the
// last error is kPackageWriterFailed.
bool writerCapacity(CPackage* writer, int kind, const SGCapacityInfo** list, int* count)
{
    if (!writer || !list || !count)
        return false;
    if (writer->GetPacketCapacityCPP(kind, list, count) != kSGOk) {
        Infra::setLastError(kPackageWriterFailed);
        return false;
    }
    return true;
}

} // namespace

CPackage* createStreamWriter(const std::string& type)
{
    return writerFor(kStreamKeywords, type);
}

CPackage* createFileWriter(const std::string& type)
{
    return writerFor(kFileKeywords, type);
}

// ---- stream packager ----

CStreamPackage::CStreamPackage(const std::string& type) : m_writer(createStreamWriter(type))
{
    if (m_writer) {
        m_writer->SetOutputCallback(&CStreamPackage::onStreamOutput, this);
        m_writer->Init();
    }
}

CStreamPackage::~CStreamPackage()
{
    if (m_writer) {
        m_writer->Reset();
        delete m_writer;
    }
}

Infra::CVersion CStreamPackage::getVersion()
{
    return packagerVersion();
}

int CStreamPackage::onStreamOutput(SGOutputInfo* info, void* user)
{
    CStreamPackage* self = static_cast<CStreamPackage*>(user);
    if (!self || !info)
        return 0;
    self->m_output = CStreamPackageDataImpl(info->data, int32_t(info->length));
    self->m_pending = 1;
    return 1;
}

bool CStreamPackage::pack(uint8_t* data, int32_t length, FrameInfoMap& map, Memory::CPacket* packet)
{
    SGFrameInfo info{};
    info.frame_pointer = data;
    info.frame_size = length;
    buildFrameInfo(map, info);
    const int result = packet ? m_writer->InputData(&info, packet) : m_writer->InputData(&info);
    freeFrameInfo(info);
    if (result != kSGOk) {
        Infra::setLastError(kPackageWriterFailed);
        return false;
    }
    return true;
}

bool CStreamPackage::inputFrame(uint8_t* data, int32_t length, FrameInfoMap& map)
{
    if (!m_writer)
        return false;
    return pack(data, length, map, nullptr);
}

bool CStreamPackage::inputFrameEx(uint8_t* data, int32_t length, FrameInfoMap& map, Memory::CPacket& packet)
{
    if (!m_writer || !packet.valid() || !packet.getBuffer())
        return false;
    return pack(data, length, map, &packet);
}

bool CStreamPackage::getOutput(Memory::TSharedPtr<IStreamPackageData>& output)
{
    if (!m_pending) {
        Infra::setLastError(kPackageNothingPending);
        return false;
    }
    output = Memory::TSharedPtr<IStreamPackageData>(
        new CStreamPackageDataImpl(m_output.getData(), m_output.getLength()));
    m_pending = 0;
    return true;
}

// The options act on the RTP writer only; every other writer accepts them
// without effect.
CRtpPacket* CStreamPackage::rtpWriter() const
{
    return m_writer && m_writer->type() == CRtpPacket::kTypeCode ? static_cast<CRtpPacket*>(m_writer) : nullptr;
}

bool CStreamPackage::setOption(const char* name, int64_t value)
{
    if (!m_writer)
        return false;
    CRtpPacket* rtp = rtpWriter();
    if (rtp && !rtp->SetOption(name, value)) {
        Infra::setLastError(kPackageWriterFailed);
        return false;
    }
    return true;
}

bool CStreamPackage::getOption(const char* name, int64_t* value)
{
    if (!m_writer)
        return false;
    if (CRtpPacket* rtp = rtpWriter())
        rtp->GetOption(name, value);
    return true;
}

bool CStreamPackage::setOptionData(const char* name, const uint8_t* data, int32_t value)
{
    if (!m_writer)
        return false;
    CRtpPacket* rtp = rtpWriter();
    if (!rtp || !name)
        return true;
    if (strcmp(name, "rtp_custom_data") == 0)
        return rtp->SetCustomData(data, int32_t(uint8_t(value)));
    if (strcmp(name, "rtp_extension_data") == 0)
        rtp->SetExtensionData(data, value);
    else if (strcmp(name, "rtp_audio_custom_data") == 0)
        return rtp->SetAudioCustomData(data, int32_t(uint8_t(value)));
    return true;
}

bool CStreamPackage::getOptionData(const char* name, Memory::TSharedPtr<IStreamPackageData>& output)
{
    if (!m_writer)
        return false;
    if (rtpWriter() && name && strcmp(name, "rtp_extension_data") == 0) {
        uint8_t* data = nullptr;
        int32_t length = 0;
        m_writer->GetExtensionData(&data, &length);
        output = Memory::TSharedPtr<IStreamPackageData>(new CStreamPackageDataImpl(data, length));
    }
    return true;
}

bool CStreamPackage::getCapacity(int kind, const SGCapacityInfo** list, int* count)
{
    return writerCapacity(m_writer, kind, list, count);
}

CStreamPackage::CFactory::CFactory()
{
    registerFactory(IStreamPackage::iid());
}

CStreamPackage::CFactory::~CFactory()
{
    unregisterFactory(IStreamPackage::iid());
}

Component::IUnknown* CStreamPackage::CFactory::create(const std::string& type)
{
    return new (std::nothrow) CStreamPackage(type);
}

// ---- file packager ----

CFilePackage::CFilePackage(const std::string& type) : m_writer(createFileWriter(type)) {}

CFilePackage::CFilePackage(CPackage* writer) : m_writer(writer) {}

CFilePackage::~CFilePackage()
{
    delete m_writer;
    m_file.close();
}

Infra::CVersion CFilePackage::getVersion()
{
    return packagerVersion();
}

bool CFilePackage::startWriter()
{
    m_outputFailed = false;
    m_writer->SetOutputCallback(&CFilePackage::onFileOutput, this);
    // The front end has no parameter record to give: a writer that wants one
    // (the ZVAV writer) answers kSGNullArg and still writes. Any other
    // answer means the file has no head, and every frame would be lost.
    const int init = m_writer->Init();
    const int begin = init == kSGOk ? m_writer->PackageBegin(nullptr, nullptr) : init;
    if (begin != kSGOk && begin != kSGNullArg) {
        Infra::setLastError(kPackageWriterFailed);
        return false;
    }
    return true;
}

bool CFilePackage::open(const OutputProc& output)
{
    if (output.empty())
        return false;
    if (!m_writer) {
        Infra::setLastError(kPackageNoWriter);
        return false;
    }
    if (m_file.isOpen())
        m_file.close();
    m_proc = output;
    if (!startWriter()) {
        m_proc = OutputProc();
        return false;
    }
    return true;
}

bool CFilePackage::open(const char* fileName)
{
    if (!m_writer) {
        Infra::setLastError(kPackageNoWriter);
        return false;
    }
    if (!fileName) {
        Infra::setLastError(kPackageFileError);
        return false;
    }
    if (m_file.isOpen())
        m_file.close();
    if (!m_file.open(fileName, Infra::CFile::openWrite | Infra::CFile::openNoInherit | Infra::CFile::openCreate)) {
        Infra::setLastError(kPackageFileError);
        return false;
    }
    // Unbuffered, so that a write the disk refuses fails at once and is
    // reported with its frame instead of being lost when the file closes.
    m_file.setvbuf(nullptr, _IONBF, 0);
    if (!startWriter()) {
        m_file.close();
        return false;
    }
    return true;
}

int CFilePackage::onFileOutput(SGOutputInfo* info, void* user)
{
    CFilePackage* self = static_cast<CFilePackage*>(user);
    if (!self || !info)
        return 0;
    if (self->m_file.isOpen()) {
        // The writers do not look at what a block cost; a seek or write that
        // fails (a full disk) is kept here and reported by inputFrame and close.
        const int64_t at = self->m_file.seek(info->position64, info->offset_type);
        const bool placed = info->offset_type != kSGOffsetFromStart || at == info->position64;
        if (!placed || self->m_file.write(info->data, info->length) != int64_t(info->length)) {
            self->m_outputFailed = true;
            info->length = 0;
        }
    } else if (!self->m_proc.empty()) {
        FrameInfoMap map;
        map["fileoffset"] = info->position64;
        map["offsettype"] = info->offset_type;
        self->m_proc(map, Memory::TSharedPtr<IStreamPackageData>(
                              new CStreamPackageDataImpl(info->data, int32_t(info->length))));
    }
    return 1;
}

bool CFilePackage::inputFrame(uint8_t* data, int32_t length, FrameInfoMap& map)
{
    if (!m_writer) {
        Infra::setLastError(kPackageNoWriter);
        return false;
    }
    SGFrameInfo info{};
    info.frame_pointer = data;
    info.frame_size = length;
    buildFrameInfo(map, info);
    const int result = m_writer->InputData(&info);
    freeFrameInfo(info);
    if (result != kSGOk) {
        Infra::setLastError(kPackageWriterFailed);
        return false;
    }
    if (m_outputFailed) {
        Infra::setLastError(kPackageFileError);
        return false;
    }
    return true;
}

bool CFilePackage::close()
{
    if (!m_writer) {
        Infra::setLastError(kPackageNoWriter);
        return false;
    }
    // A writer that cannot finish (an MP4 without its movie box) leaves a
    // file no player reads: the caller must hear of it.
    const int end = m_writer->PackageEnd(nullptr, nullptr);
    m_writer->Reset();
    if (m_file.isOpen())
        m_file.close();
    if (end != kSGOk) {
        Infra::setLastError(kPackageWriterFailed);
        return false;
    }
    if (m_outputFailed) {
        Infra::setLastError(kPackageFileError);
        return false;
    }
    return true;
}

bool CFilePackage::getSeekData(Memory::TSharedPtr<IStreamPackageData>& output, FrameInfoMap& map)
{
    if (!m_writer)
        return false;
    SGOutputInfo info;
    memset(&info, 0, sizeof(info));
    info.struct_size = kSGOutputInfoSize;
    if (m_writer->GetSeekInfo(&info) <= 0 || !info.data || int32_t(info.length) <= 0)
        return false;
    m_output = CStreamPackageDataImpl(info.data, int32_t(info.length));
    output = Memory::TSharedPtr<IStreamPackageData>(new CStreamPackageDataImpl(info.data, int32_t(info.length)));
    map["seekpos"] = int64_t(uint32_t(info.position));
    map["seektype"] = info.offset_type;
    return true;
}

bool CFilePackage::getCapacity(int kind, const SGCapacityInfo** list, int* count)
{
    return writerCapacity(m_writer, kind, list, count);
}

CFilePackage::CFactory::CFactory()
{
    registerFactory(IFilePackage::iid());
}

CFilePackage::CFactory::~CFactory()
{
    unregisterFactory(IFilePackage::iid());
}

Component::IUnknown* CFilePackage::CFactory::create(const std::string& type)
{
    return new (std::nothrow) CFilePackage(type);
}

} // namespace StreamPackage
} // namespace Zolva
