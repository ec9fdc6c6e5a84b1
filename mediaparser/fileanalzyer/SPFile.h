// CSPFile: a local file over the Infra large-file class. Owns its handle.
// Only close() takes the lock; everything else is for one thread at a time.
#pragma once

#include <string>

#include "infra/infra3/File.h"
#include "mediaparser/fileanalzyer/FileManipulate.h"
#include "mediaparser/fileanalzyer/SPMutex.h"

namespace Zolva {
namespace StreamParser {

class CSPFile : public IFileManipulate {
public:
    CSPFile() = default;
    ~CSPFile() override { close(); }

    // Modes 0..4; any other mode leaves the file closed.
    bool open(const char* path, int mode) override;
    bool close() override;
    bool isOpen() override { return m_file.isOpen(); }
    int64_t write(const void* data, int64_t size) override;
    int64_t read(void* buffer, int64_t size) override;
    int64_t getLength() override;
    // A whence other than 0, 1 or 2 answers true and does not move.
    bool seek(int64_t offset, int whence) override;
    const char* getPath() override { return m_path.c_str(); }

private:
    std::string m_path;
    CSPMutex m_lock;
    Infra::CLfsFile m_file;
};

} // namespace StreamParser
} // namespace Zolva
