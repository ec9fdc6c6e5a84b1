// A small reader of INI files ("[Section]" lines and "Key=Value" lines).
//
// Reads the product definition. Section and key names compare without regard
// to case, as the files were written for; the first occurrence of a key in a
// section wins. Comments start with ';' or '#'. The file is read once by
// load(); nothing is written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Zolva {
namespace Manager {

class CIniFile
{
public:
    // Files larger than this are not read: the product definition is a few
    // lines, and a runaway file must not take the memory.
    static constexpr size_t maxFileSize = 1 << 20;

    // Reads and parses the file. False when it cannot be opened or is larger
    // than maxFileSize; the object is then empty and every lookup gives its
    // default.
    bool load(const std::string& path);
    // Parses text already in memory (replaces what was there).
    void parse(std::string_view text);

    bool has(std::string_view section, std::string_view key) const;
    // The value text; `def` when the section or key is missing.
    std::string getString(std::string_view section, std::string_view key,
                          const std::string& def = std::string()) const;
    // The leading decimal number of the value (optional sign, blanks before
    // it skipped), clamped to the int range; 0 when the value does not start
    // with a number; `def` when the section or key is missing.
    int getInt(std::string_view section, std::string_view key, int def = 0) const;

private:
    static std::string makeKey(std::string_view section, std::string_view key);

    std::map<std::string, std::string> m_values; // "section\nkey" (lower case) -> value
};

} // namespace Manager
} // namespace Zolva
