// The traffic list files that the list download (0xD2) and upload (0xD1)
// commands pass through: a path built from a list type the peer names, kept
// to a plain file directly inside the list folder, and a file handle that
// never follows a link there.
//
// CListFile owns its descriptor; one thread uses it at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Zolva {
namespace DVRIP {

// Which list a list-type text names: 2 when it holds "WhiteList", 1 when it
// holds "BlackList", 0 when neither.
int listTypeOf(const std::string& type);

// listFolder() + prefix + type + ".CSV" when that is a file directly in the
// folder and the type names a list; false otherwise (path left empty).
bool listFilePath(const std::string& prefix, const std::string& type, std::string& path);

// The describing text of a list transfer: lines of a key, ':' and a value,
// then an empty line. False unless the text splits at "\r\n" into exactly
// `items` items. `lines` gets the key and value of each non-empty item (of
// those before the first empty item when `stopAtEmpty`).
bool splitListText(const std::string& text, int items, bool stopAtEmpty,
                   std::vector<std::pair<std::string, std::string>>& lines);

class CListFile {
public:
    CListFile() = default;
    ~CListFile();
    CListFile(const CListFile&) = delete;
    CListFile& operator=(const CListFile&) = delete;

    // An existing regular file, read only.
    bool openForReading(const std::string& path);
    // A new file: a leftover of ours at the path is removed first, and the
    // file is made exclusively, so nothing that another planted there (a
    // link among them) is written through.
    bool create(const std::string& path);
    // -1 when not open or the read fails.
    long read(void* buffer, size_t size);
    // The bytes written: fewer than `size` when writing failed.
    size_t write(const void* data, size_t size);
    // -1 when not open.
    int64_t length() const;
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Removes a file of the list folder (not what a link there points to).
    static bool remove(const std::string& path);

private:
    int m_fd = -1;
};

}  // namespace DVRIP
}  // namespace Zolva
