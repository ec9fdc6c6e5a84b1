// CLoadExportBlackWhite: one import or export of a traffic list file (black
// list or red list) through the record-updater component, run on a thread of
// its own ("LoadExportBlackWhite"); the outcome goes to a completion
// callback on that thread.
//
// The file commands build the path from text a peer sends, so the loader
// only touches a plain file name directly inside the list folder; any other
// path fails the operation (reported through the callback, never opened).
// Owned by one file command; its destructor stops a running operation and
// waits for the thread.
#pragma once

#include <cstdint>
#include <string>

#include "infra/infra3/Function.h"
#include "infra/infra3/Thread.h"

namespace Zolva {
namespace DVRIP {

class CLoadExportBlackWhite : public Infra::CThread {
public:
    enum FileType { blackList = 1, redList = 2 };
    enum Operation { load = 1, exportList = 2 };
    // Result codes of the callback.
    using Proc = Infra::TFunction1<void, int>;

    // The folder of the list files that the file commands write and read.
    static const char* listFolder();
    // True when `path` names a file directly inside `folder` (which ends in
    // '/'): no further '/', not "." or "..", not empty.
    static bool isInFolder(const std::string& path, const char* folder);

    CLoadExportBlackWhite();
    ~CLoadExportBlackWhite() override;

    // Starts one operation; file types other than 1 and 2 become 1 and
    // operations other than 1 and 2 become 2 (both logged). False when the
    // thread could not be made or still runs an earlier operation.
    bool start(int fileType, int operationType, const std::string& path, const Proc& proc);

protected:
    void threadProc() override;

private:
    bool isOK() const;
    bool loadFile(const std::string& path, int fileType, unsigned int& error);
    bool exportFile(const std::string& path, int fileType, unsigned int& error);
    static const char* listName(int fileType);

    Proc m_proc;
    std::string m_FilePath;
    int32_t m_FileType;
    int32_t m_OperationType;
};

} // namespace DVRIP
} // namespace Zolva
