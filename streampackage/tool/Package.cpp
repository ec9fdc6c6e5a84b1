#include "streampackage/tool/Package.h"

#include <new>

#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

uint8_t* defaultAllocate(uint32_t size)
{
    return new (std::nothrow) uint8_t[size];
}

void defaultFree(uint8_t* p)
{
    delete[] p;
}

int defaultOutput(SGOutputInfo*, void*)
{
    return 0;
}

}  // namespace

CPackage::CPackage(int32_t type, const SGCreateParam* param)
    : m_type(type), m_user(nullptr), m_allocate(defaultAllocate), m_free(defaultFree),
      m_output(defaultOutput)
{
    if (param) {
        if (param->user) m_user = param->user;
        if (param->allocate) m_allocate = param->allocate;
        if (param->release) m_free = param->release;
        if (param->output) m_output = param->output;
    }
}

CPackage::~CPackage()
{
    m_user = nullptr;
    m_output = nullptr;
}

int CPackage::SetOutputCallback(SGOutputCallback output, void* user)
{
    // A null callback would be called on the next delivery: keep the silent one.
    m_output = output ? output : defaultOutput;
    m_user = user;
    return kSGOk;
}

int CPackage::InputData(SGFrameInfo*, Memory::CPacket*)
{
    return kSGOk;
}

int CPackage::SetExtensionData(const uint8_t*, int32_t)
{
    return kSGOk;
}

int CPackage::GetExtensionData(uint8_t**, int32_t*)
{
    return kSGOk;
}

int CPackage::GetSeekInfo(SGOutputInfo* info)
{
    if (info) {
        info->data = nullptr;
        info->length = 0;
        info->offset_type = 0;
        info->position = 0;
        info->position64 = 0;
    }
    return kSGOk;
}

int CPackage::SetEncryptKey(int32_t, const uint8_t*, int32_t)
{
    return kSGOk;
}

uint32_t CPackage::deliver(SGOutputInfo& info)
{
    info.struct_size = kSGOutputInfoSize;
    m_output(&info, m_user);
    return info.length;
}

uint32_t CPackage::writePositioned(const uint8_t* data, uint32_t length, int64_t position)
{
    SGOutputInfo info = {};
    info.data = const_cast<uint8_t*>(data);
    info.length = length;
    info.offset_type = kSGOffsetFromStart;
    info.position = int32_t(uint32_t(uint64_t(position)));
    info.position64 = position;
    return deliver(info);
}

uint32_t CPackage::writePositionedProc(const uint8_t* data, uint32_t length, uint32_t positionLow,
                                       uint32_t positionHigh, void* writer)
{
    if (!writer) {
        return 0;
    }
    int64_t position = int64_t((uint64_t(positionHigh) << 32) | positionLow);
    return static_cast<CPackage*>(writer)->writePositioned(data, length, position);
}

bool frameDescriptorUsable(const SGFrameInfo* info)
{
    if (!info) {
        SP_LOG(kLogError, "Pointer %s is NULL.\n", "pFrame");
        return false;
    }
    if (!info->frame_pointer) {
        SP_LOG(kLogError, "Pointer %s is NULL.\n", "pFrame->frame_pointer");
        return false;
    }
    // A negative size would read far past the bytes.
    if (info->frame_size <= 0) {
        SP_LOG(kLogError, "Size %s is zero.\n", "pFrame->frame_size");
        return false;
    }
    return true;
}

int selectCapacity(int kind, const SGCapacityInfo* video, int videoCount,
                   const SGCapacityInfo* audio, int audioCount, const SGCapacityInfo** list,
                   int* count, const char* file, int line)
{
    if (!list || !count) {
        return kSGBadFrame;
    }
    if (kind == 0) {
        *list = video;
        *count = videoCount;
        return kSGOk;
    }
    if (kind == 1) {
        *list = audio;
        *count = audioCount;
        return kSGOk;
    }
    packageLog(kLogError, file, __PRETTY_FUNCTION__, line, "Unknow capacity type.\n");
    return kSGBadFrame;
}

}  // namespace StreamPackage
}  // namespace Zolva
