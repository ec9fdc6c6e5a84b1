#include "app/local/StorageComponents.h"

#include "infra/infra3/Version.h"

namespace Zolva {
namespace Storage {

void CMediaFileFind::destroy()
{
    delete this;
}

Infra::CVersion CMediaFileFind::getVersion()
{
    return Infra::CVersion("CMediaFileFind", 1, 0, 0, "", __DATE__);
}

bool CMediaFileFind::findFile(const Json::Value&)
{
    return true;
}

bool CMediaFileFind::findNextFile(unsigned, int&, Json::Value&)
{
    return true;
}

bool CMediaFileFind::close()
{
    return true;
}

void CStorageDeviceManager::destroy()
{
    delete this;
}

Infra::CVersion CStorageDeviceManager::getVersion()
{
    return Infra::CVersion("CStorageDeviceManager", 1, 0, 0, "", __DATE__);
}

bool CStorageDeviceManager::getDeviceInfos(const char*, Json::Value&)
{
    return true;
}

} // namespace Storage
} // namespace Zolva
