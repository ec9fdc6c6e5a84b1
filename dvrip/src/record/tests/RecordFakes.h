// A record-file finder and a storage of the test's own, for the record
// queries and the record transfers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IStorage.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/SystemTime.h"

namespace Zolva {
namespace DVRIP {
namespace RecordTest {

using DVRIPTest::TFake;

// Hands out `items` in pages; notes the conditions and the closes.
class FakeFinder : public TFake<Storage::IMediaFileFind> {
public:
    bool findFile(const Json::Value& condition) override
    {
        conditions.push_back(condition);
        next = 0;
        return findAnswer;
    }
    bool findNextFile(unsigned count, int& found, Json::Value& infos) override
    {
        asked.push_back(count);
        infos = Json::Value(Json::arrayValue);
        while (next < items.size() && infos.size() < count)
            infos.append(items[next++]);
        found = static_cast<int>(infos.size());
        return true;
    }
    bool close() override
    {
        ++closes;
        return true;
    }
    Json::Value items{Json::arrayValue};
    Json::ArrayIndex next = 0;
    bool findAnswer = true;
    std::vector<Json::Value> conditions;
    std::vector<unsigned> asked;
    int closes = 0;
};

class FakeFinderFactory : public Storage::IMediaFileFind::IFactory {
public:
    explicit FakeFinderFactory(FakeFinder* finder) : m_finder(finder) { registerFactory(Storage::IMediaFileFind::iid()); }
    ~FakeFinderFactory() override { unregisterFactory(Storage::IMediaFileFind::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(int) override { return m_finder; }
    Component::IUnknown* create() override { return m_finder; }

private:
    FakeFinder* m_finder;
};

// The storage names two recording directories, or what the test sets.
class FakeDirs : public TFake<Storage::IStorage> {
public:
    bool getDirectoryPaths(Json::Value& out) override
    {
        out = dirs;
        return true;
    }
    Json::Value dirs = defaultDirs();

    static Json::Value defaultDirs()
    {
        Json::Value v(Json::arrayValue);
        v.append("/mnt/a");
        v.append("/mnt/b");
        return v;
    }
};

// A recording folder: its group, recording times, state, day masks and
// information as the test sets them; notes the condition of the last day-mask question.
class FakeWorkDir : public TFake<Storage::IWorkDirectory> {
public:
    bool getGroup(std::string& out) override
    {
        out = group;
        return true;
    }
    bool getBoundTime(const char*, Infra::SystemTime& s, Infra::SystemTime& e) override
    {
        s = start;
        e = end;
        return true;
    }
    bool isCurrent() override { return current; }
    bool isError() override { return error; }
    bool getBitmapEx(const Json::Value& condition, uint32_t& days) override
    {
        asked = condition;
        days = mask;
        return true;
    }
    bool getInfo(Json::Value& out) override
    {
        out = info;
        return true;
    }
    std::string group = "ReadWrite";
    Infra::SystemTime start;
    Infra::SystemTime end;
    bool current = false;
    bool error = false;
    uint32_t mask = 0;
    Json::Value asked;
    Json::Value info;
};

// Hands out the work directory of a name; other names have none.
class FakeWorkDirFactory : public Storage::IWorkDirectory::IFactory {
public:
    FakeWorkDirFactory() { registerFactory(Storage::IWorkDirectory::iid()); }
    ~FakeWorkDirFactory() override { unregisterFactory(Storage::IWorkDirectory::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const std::string& name) override
    {
        auto it = dirs.find(name);
        return it == dirs.end() ? nullptr : &it->second;
    }
    std::map<std::string, FakeWorkDir> dirs;
};

}  // namespace RecordTest
}  // namespace DVRIP
}  // namespace Zolva
