// Storage components of the tests' own, for what the device never answers:
// a media file that keeps its bytes and notes what it was given, a storage
// that fills as many bitmap records as told and fires record-information
// events, a disk and an FTP test that note their arguments.
#pragma once

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IStorage.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/memory/Packet.h"
#include "rpcserver/storage/IFtpTest.h"

namespace Zolva {
namespace Storage {
namespace Fakes {

class CFakeMediaFile : public DVRIPTest::TFake<IMediaFile> {
public:
    bool create(const MediaFileInfo& info) override
    {
        std::lock_guard<std::mutex> guard(lock);
        last = info;
        type = info.type;
        events.assign(info.events, strnlen(info.events, 9));
        eventsTerminated = std::memchr(info.events, 0, 9) != nullptr;
        workDirectory = info.workDirectory;
        return true;
    }
    bool write(const Memory::CPacket& data) override
    {
        std::lock_guard<std::mutex> guard(lock);
        writes.emplace_back(reinterpret_cast<const char*>(data.getBuffer()), data.size());
        return true;
    }
    bool read(Memory::CPacket& data) override
    {
        std::lock_guard<std::mutex> guard(lock);
        const std::string all = writes.empty() ? std::string() : writes.back();
        data = Memory::CPacket(all.size());
        if (!all.empty())
            std::memcpy(data.getBuffer(), all.data(), all.size());
        return true;
    }
    bool seekData(int32_t offset, uint32_t from) override
    {
        std::lock_guard<std::mutex> guard(lock);
        lastOffset = offset;
        lastFrom = from;
        return true;
    }
    bool getCurrentTime(Infra::SystemTime& time) override
    {
        time = now;
        return true;
    }

    std::mutex lock;
    MediaFileInfo last{};
    std::string type, events, workDirectory;
    bool eventsTerminated = false;
    std::vector<std::string> writes;
    int32_t lastOffset = 0;
    uint32_t lastFrom = 0;
    Infra::SystemTime now;
};

// Hands out its one file for both create forms and notes the second's
// arguments.
class CFakeMediaFileFactory : public IMediaFile::IFactory {
public:
    explicit CFakeMediaFileFactory(IMediaFile* file) : m_file(file) { registerFactory(IMediaFile::iid()); }
    ~CFakeMediaFileFactory() override { unregisterFactory(IMediaFile::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override
    {
        std::lock_guard<std::mutex> guard(lock);
        creates.push_back("()");
        return m_file;
    }
    Component::IUnknown* create(const std::string& path, const std::string& type) override
    {
        std::lock_guard<std::mutex> guard(lock);
        creates.push_back("(" + path + "," + type + ")");
        return m_file;
    }
    std::mutex lock;
    std::vector<std::string> creates;

private:
    IMediaFile* m_file;
};

class CFakeStorage : public DVRIPTest::TFake<IStorage> {
public:
    bool getBitmap(const int32_t* channels, int channelCount, const char* start, const char* end, int accuracy,
                   BitmapRecord* records, int& recordCount) override
    {
        seenChannels.assign(channels, channels + channelCount);
        startTime = start;
        endTime = end;
        lastAccuracy = accuracy;
        // Fills what the service gave room for (as many as channels in the
        // list), answers `reported`.
        for (int i = 0; i < filled; ++i) {
            records[i].channel = 100 + i;
            std::memset(records[i].bitmap, 'a' + i, fullBitmap ? sizeof records[i].bitmap : 3);
        }
        recordCount = reported;
        return true;
    }
    // Commands of the Python client: "fire", "refuse", "accept".
    bool markFile(const std::string& name, bool) override
    {
        if (name == "fire") {
            Json::Value info;
            info["n"] = 1;
            return fire(info);
        }
        acceptDetach = name == "accept";
        return true;
    }
    bool attachRecordInfo(int, int, const RecordInfoProc& proc) override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++attachCalls;
        if (!acceptAttach)
            return false;
        procs.push_back(proc);
        return true;
    }
    bool detachRecordInfo(const RecordInfoProc& proc) override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++detachCalls;
        if (!acceptDetach)
            return false;
        for (auto it = procs.begin(); it != procs.end(); ++it)
            if (*it == proc) {
                procs.erase(it);
                return true;
            }
        return false;
    }
    // Calls one attached procedure (the service's one callback notifies
    // every subscription); false when none is attached.
    bool fire(const Json::Value& info)
    {
        RecordInfoProc proc;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (procs.empty())
                return false;
            proc = procs.front();
        }
        proc(info);
        return true;
    }
    size_t attached()
    {
        std::lock_guard<std::mutex> guard(lock);
        return procs.size();
    }

    std::vector<int32_t> seenChannels;
    std::string startTime, endTime;
    int lastAccuracy = -1;
    int filled = 0, reported = 0;
    bool fullBitmap = false;

    std::mutex lock;
    std::vector<RecordInfoProc> procs;
    std::atomic<int> attachCalls{0}, detachCalls{0};
    std::atomic<bool> acceptAttach{true}, acceptDetach{true};
};

class CFakeDisk : public DVRIPTest::TFake<IDevStorage> {
public:
    bool addPartition(const std::string& partition, int, int) override
    {
        calls.push_back("add " + partition);
        return true;
    }
    bool formatPartition(const char* partition, const char* fs) override
    {
        calls.push_back(std::string("formatPartition ") + partition + "|" + fs);
        return true;
    }
    bool formatDevice(const PartInfo* parts, unsigned count) override
    {
        std::string text = "formatDevice";
        for (unsigned i = 0; i < count; ++i)
            text += " " + std::to_string(parts[i].fs) + "," + std::to_string(parts[i].percent) + "," +
                    std::to_string(parts[i].secPerClus) + "," + std::to_string(parts[i].revTotalCap) +
                    (parts[i].reserved[0] == 0 && parts[i].reserved[3] == 0 ? "" : ",dirty");
        calls.push_back(text);
        return true;
    }
    std::vector<std::string> calls;
};

class CFakeDiskFactory : public IDevStorage::IFactory {
public:
    explicit CFakeDiskFactory(IDevStorage* disk) : m_disk(disk) { registerFactory(IDevStorage::iid()); }
    ~CFakeDiskFactory() override { unregisterFactory(IDevStorage::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const std::string& name) override
    {
        creates.push_back("name " + name);
        return m_disk;
    }
    Component::IUnknown* create(int pointer) override
    {
        creates.push_back("key " + std::to_string(pointer));
        return m_disk;
    }
    std::vector<std::string> creates;

private:
    IDevStorage* m_disk;
};

class CFakeFtpTest : public DVRIPTest::TFake<IFtpTest> {
public:
    bool checkAuthority(const char*, FtpAuthority& authority) override
    {
        // What a careless component leaves: only the first three bytes.
        seenClear = authority.reserved[0] == 0 && authority.reserved[12] == 0;
        authority.access = 9;
        authority.authority = authorityByte;
        authority.flags = flagByte;
        return true;
    }
    bool getCaps(FtpTestCaps& caps) override
    {
        caps.support = supportByte;
        return true;
    }
    uint8_t authorityByte = 3, flagByte = 5, supportByte = 2;
    bool seenClear = false;
};

} // namespace Fakes
} // namespace Storage
} // namespace Zolva
