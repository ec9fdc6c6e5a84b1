// Three text items of the DVRIP configuration commands as text descriptions of the
// record engine, each one field converted by a hook: the download bit-rate
// level of type 42, the audio formats of type 43 and the watermarks of
// type 29.
#pragma once

#include <cstdint>
#include <string>

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

extern const TextSpec kRecDownloadText;
extern const TextSpec kAudioFormatText;
extern const TextSpec kWaterMarkText;

// Download level: "1" for "High", else "0"; a set of exactly "1" is
// "High", anything else "Normal". 0; 1 without a configuration manager;
// -1 when the store refuses the table.
int getRecDownload(std::string& text);
int setRecDownload(const std::string& text);

// Audio formats, "main::extra&&tail" with four numbers a part (compression
// code, mode, frequency, depth). The query's text is fixed and appended to
// `text` (0). A set changes the first channel's main and extra audio of
// "Encode" from the parts that are not empty (code 11 is "G.711A", any
// other "PCM"); results as for the download level.
int getAudioFormat(std::string& text);
int setAudioFormat(const std::string& text);

// Watermarks, "number::0::enable::key::text" per channel joined by "&&".
// The get copies the text with its zero into `buffer` of *length bytes and
// sets *length to the text's length; 1 (nothing written) for a null
// buffer, a table it cannot read or a text that does not fit. The set
// changes the entries numbered 1..N; 1 for a null text or a table it
// cannot read, else the caller word.
int getWaterMarkConfig(char* buffer, uint32_t* length);
int setWaterMarkConfig(const char* text, const uint32_t* length);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
