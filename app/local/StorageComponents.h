// Storage::CMediaFileFind and Storage::CStorageDeviceManager: the device
// has no recordings and no disks, so the finder finds nothing and the
// storage manager lists nothing. One object each per process (their
// factories keep them); stateless, any thread.
#pragma once

#include "app/local/IStorage.h"

namespace Zolva {
namespace Storage {

class CMediaFileFind : public IMediaFileFind
{
public:
    void destroy() override;
    Infra::CVersion getVersion() override;

    bool findFile(const Json::Value& condition) override;
    bool findNextFile(unsigned count, int& found, Json::Value& infos) override;
    bool close() override;
};

class CStorageDeviceManager : public IStorageDeviceManager
{
public:
    void destroy() override;
    Infra::CVersion getVersion() override;

    // Answers true and fills nothing.
    bool getDeviceInfos(const char* name, Json::Value& infos) override;
};

} // namespace Storage
} // namespace Zolva
