#include "dvrip/src/filetransfer/LoadExportBlackWhite.h"

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/filetransfer/IRecordUpdater.h"
#include "infra/component/Component.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace DVRIP {
namespace {

// Record-updater errors of a load: the first means "nothing new" (success),
// the other two a file in the wrong format.
const unsigned int kErrorNothingToLoad = 0x11010024;
const unsigned int kErrorFormat1 = 0x11010020;
const unsigned int kErrorFormat2 = 0x11010025;

Component::TComPtr<Manager::IRecordUpdater> recordUpdater(const char* name)
{
    return Component::getComponentInstance<Manager::IRecordUpdater>(name, Component::localClassId,
                                                                    Component::emptyServerInfo);
}

} // namespace

const char* CLoadExportBlackWhite::listFolder()
{
    return "/var/tmp/";
}

bool CLoadExportBlackWhite::isInFolder(const std::string& path, const char* folder)
{
    const std::string dir = folder != nullptr ? folder : "";
    if (dir.empty() || dir.back() != '/' || path.size() <= dir.size() || path.compare(0, dir.size(), dir) != 0) {
        return false;
    }
    const std::string name = path.substr(dir.size());
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos && name != "." &&
           name != "..";
}

CLoadExportBlackWhite::CLoadExportBlackWhite()
    : Infra::CThread("LoadExportBlackWhite", 64), m_FileType(0), m_OperationType(0)
{
}

CLoadExportBlackWhite::~CLoadExportBlackWhite()
{
    const char* name = listName(m_FileType);
    Component::TComPtr<Manager::IRecordUpdater> updater;
    if (name != nullptr) {
        updater = recordUpdater(name);
    }
    if (!updater) {
        const unsigned int code = Infra::getLastError();
        DVRIP_ERROR("CLoadExportBlackWhite::exportFile getComponentInstance failed, %x %s, line : %d\n", code,
                    Infra::getErrorMessage(static_cast<int>(code)), __LINE__);
    } else if (m_OperationType == exportList) {
        if (!updater->stopFileExport()) {
            DVRIP_ERROR("CLoadExportBlackWhite::~CLoadExportBlackWhite(): m_recordUpdater->stopFileExport() failed. "
                        "line : %d\n",
                        __LINE__);
        }
    } else if (m_OperationType == load) {
        if (!updater->stopFileImport()) {
            DVRIP_ERROR("CLoadExportBlackWhite::~CLoadExportBlackWhite(): m_recordUpdater->stopFileImport() failed. "
                        "line : %d\n",
                        __LINE__);
        }
    }
    // The thread reads the members: they stay until it is over.
    while (!isThreadOver()) {
        DVRIP_TRACE("CLoadExportBlackWhite::~CLoadExportBlackWhite(), we sleep 500ms. line : %d\n", __LINE__);
        Infra::CThread::sleep(500);
    }
}

bool CLoadExportBlackWhite::start(int fileType, int operationType, const std::string& path, const Proc& proc)
{
    if (!isThreadOver()) {
        DVRIP_ERROR("CLoadExportBlackWhite::CLoadExportBlackWhite CreateThread() Failed. line : %d\n", __LINE__);
        return false;
    }
    m_FilePath.clear();
    m_FileType = 0;
    m_OperationType = 0;
    m_proc = Proc();

    if (operationType != load && operationType != exportList) {
        DVRIP_ERROR("CLoadExportBlackWhite::set_OperationType error OperationType Use default(Export). line : %d\n",
                    __LINE__);
        operationType = exportList;
    }
    m_OperationType = operationType;
    if (fileType != blackList && fileType != redList) {
        DVRIP_ERROR("CLoadExportBlackWhite::set_FileType error FileType Use default(BlackList). line : %d\n",
                    __LINE__);
        fileType = blackList;
    }
    m_FileType = fileType;
    m_FilePath = path;
    m_proc = proc;
    if (!createThread()) {
        DVRIP_ERROR("CLoadExportBlackWhite::CLoadExportBlackWhite CreateThread() Failed. line : %d\n", __LINE__);
        return false;
    }
    DVRIP_INFO("---CLoadExportBlackWhite::start success!!\n");
    return true;
}

const char* CLoadExportBlackWhite::listName(int fileType)
{
    switch (fileType) {
    case blackList:
        return "TrafficBlackList";
    case redList:
        return "TrafficRedList";
    default:
        return nullptr;
    }
}

bool CLoadExportBlackWhite::isOK() const
{
    bool ok = true;
    if (m_FileType != blackList && m_FileType != redList) {
        DVRIP_ERROR("CLoadExportBlackWhite::is_OK() wrong m_FileType: %d. line : %d\n", m_FileType, __LINE__);
        ok = false;
    }
    if (m_OperationType != load && m_OperationType != exportList) {
        DVRIP_ERROR("CLoadExportBlackWhite::is_OK() wrong m_OperationType: %d. line : %d\n", m_OperationType,
                    __LINE__);
        ok = false;
    }
    if (m_FilePath.empty()) {
        DVRIP_ERROR("CLoadExportBlackWhite::is_OK() m_FilePath not set. line : %d\n", __LINE__);
        ok = false;
    }
    return ok;
}

void CLoadExportBlackWhite::threadProc()
{
    if (!isOK()) {
        DVRIP_ERROR("CLoadExportBlackWhite::ThreadProc() error we do nothing. line : %d\n", __LINE__);
        return;
    }
    DVRIP_INFO("CLoadExportBlackWhite::ThreadProc()\n");

    int result = 0;
    bool failed = false;
    unsigned int error = 0;
    if (!isInFolder(m_FilePath, listFolder())) {
        // Never hand the record updater a path that leaves the list folder.
        DVRIP_ERROR("CLoadExportBlackWhite::ThreadProc(): path outside %s refused. line: %d\n", listFolder(),
                    __LINE__);
        failed = true;
        result = m_OperationType == load ? 2 : 1;
    } else if (m_OperationType == load) {
        if (!loadFile(m_FilePath, m_FileType, error)) {
            DVRIP_ERROR("CLoadExportBlackWhite::ThreadProc(): Load to %s. error: %x. line: %d\n", m_FilePath.c_str(),
                        error, __LINE__);
            failed = true;
            if (error == kErrorNothingToLoad) {
                result = 0;
            } else if (error == kErrorFormat1 || error == kErrorFormat2) {
                result = 1;
            } else {
                result = 2;
            }
        }
    } else {
        if (!exportFile(m_FilePath, m_FileType, error)) {
            DVRIP_ERROR("CLoadExportBlackWhite::ThreadProc(): Export to %s. error: %d. line: %d\n", m_FilePath.c_str(),
                        static_cast<int>(error), __LINE__);
            failed = true;
            result = 1;
        }
    }
    if (failed) {
        DVRIP_ERROR("CLoadExportBlackWhite::ThreadProc() operation: %s [%s] Failure. line : %d\n",
                    m_OperationType == load ? "Load" : "Export", m_FilePath.c_str(), __LINE__);
    }
    if (m_proc.empty()) {
        DVRIP_ERROR("CLoadExportBlackWhite::ThreadProc() : empty. line : %d\n", __LINE__);
    } else {
        DVRIP_INFO("CLoadExportBlackWhite::ThreadProc() : do m_proc(iSuccess);\n");
        m_proc(result);
    }
}

bool CLoadExportBlackWhite::loadFile(const std::string& path, int fileType, unsigned int& error)
{
    DVRIP_INFO("CLoadExportBlackWhite::loadFile\n");
    const char* name = listName(fileType);
    if (name == nullptr) {
        DVRIP_WARN("CLoadExportBlackWhite::load_file Wrong Type line : %d\n", __LINE__);
        return false;
    }
    Component::TComPtr<Manager::IRecordUpdater> updater = recordUpdater(name);
    if (!updater) {
        error = Infra::getLastError();
        DVRIP_ERROR("CLoadExportBlackWhite::loadFile getComponentInstance failed, %x %s, line : %d\n", error,
                    Infra::getErrorMessage(static_cast<int>(error)), __LINE__);
        return false;
    }
    int value = 0;
    if (!updater->importFile(path.c_str(), "CSV", "GB2312", value)) {
        error = Infra::getLastError();
        DVRIP_ERROR("CLoadExportBlackWhite::loadFile Load failed, error : %x, %s, line : %d\n", error,
                    Infra::getErrorMessage(static_cast<int>(error)), __LINE__);
        return false;
    }
    DVRIP_INFO("CLoadExportBlackWhite::loadFile--importFile success\n");
    return true;
}

bool CLoadExportBlackWhite::exportFile(const std::string& path, int fileType, unsigned int& error)
{
    const char* name = listName(fileType);
    if (name == nullptr) {
        DVRIP_WARN("CLoadExportBlackWhite::export_file Wrong type line : %d\n", __LINE__);
        return false;
    }
    Component::TComPtr<Manager::IRecordUpdater> updater = recordUpdater(name);
    if (!updater) {
        error = Infra::getLastError();
        DVRIP_ERROR("CLoadExportBlackWhite::exportFile getComponentInstance failed, %x %s, line : %d\n", error,
                    Infra::getErrorMessage(static_cast<int>(error)), __LINE__);
        return false;
    }
    int value = 0;
    if (!updater->exportFile(path.c_str(), "CSV", "GB2312", value)) {
        error = Infra::getLastError();
        DVRIP_ERROR("CLoadExportBlackWhite::exportFile Export failed, error : %x, %s, line : %d\n", error,
                    Infra::getErrorMessage(static_cast<int>(error)), __LINE__);
        return false;
    }
    return true;
}

} // namespace DVRIP
} // namespace Zolva
