// Reading and writing the configuration file "config1".
//
// The file holds one JSON object of named tables. It is replaced, never
// rewritten in place: the new text goes to "<file>.tmp", is flushed to disk
// and renamed over the old file, so a writer that dies half way leaves the
// previous file whole. A file that cannot be parsed is moved aside before
// anything can overwrite it. No locking here: the configuration manager
// serialises its saves.
#pragma once

#include <string>

#include <json/value.h>

namespace Zolva {
namespace Manager {

struct ConfigFileLoad
{
    enum Result {
        loaded,      // tables hold the file's object
        empty,       // the file was missing (now created empty) or held no text
        unparsable,  // not a JSON object, or too large; the file was moved aside
        openFailed,  // the file could not be opened or created
    };
    Result result = openFailed;
    Json::Value tables;       // an object when result is loaded, else null
    std::string keptAsidePath; // where an unparsable file went ("" when it could not be moved)
    std::string error;        // parser or system message for the log
};

class CConfigFile
{
public:
    // A configuration of this size is already absurd; larger files are
    // treated as damaged rather than read into memory.
    static constexpr size_t maxFileSize = size_t(64) << 20;

    // Opens the file for reading and writing (created empty when missing, a
    // symbolic link is not followed) and parses it.
    static ConfigFileLoad load(const std::string& path);

    // Writes the text to "<path>.tmp", syncs it and renames it over path.
    // False, with the reason in error, on any failure (a short write
    // included); the old file is then untouched.
    static bool save(const std::string& path, const std::string& text, std::string* error = nullptr);

    // Moves the file to "<path>.bad-<date>-<time>" (with "-<n>" added when
    // that name exists) and answers the new name, "" when it could not be
    // moved.
    static std::string keepAside(const std::string& path);
};

} // namespace Manager
} // namespace Zolva
