// The conversions of the record engine (RecordSpec.h) on tables held in
// memory: `tables` is an object with one member per table name. The
// configuration converter (DVRIPConfigManager.h) reads and writes the store
// around them. No state; any thread.
//
// Results: 0 done, 1 refused or failed: a channel outside 0..N-1 (or -1), a
// buffer too short for the records, an unknown enumeration (unless its
// field says otherwise), a hook's refusal, or a value of the wrong kind on
// the way to a member (a set then changes nothing further). Bytes and
// members a conversion does not reach keep what they held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

// Bit k of a table mask selects spec.tables[k]; fields of other tables are
// not converted.
constexpr uint64_t allTables = ~uint64_t(0);

// get: tables -> record. A per-channel record description takes channel c (one record at
// `record`) or -1 (the walked channels' records one after another).
int recordFromTables(const RecordSpec& spec, const Json::Value& tables, uint8_t* record, size_t length, int channel,
                     int channelCount, uint64_t tableMask = allTables);
// set: record -> tables.
int recordToTables(const RecordSpec& spec, const uint8_t* record, size_t length, Json::Value& tables, int channel,
                   int channelCount, uint64_t tableMask = allTables);

int textFromTables(const TextSpec& spec, const Json::Value& tables, std::string& text,
                   uint64_t tableMask = allTables);
// The text ends at its first NUL.
int textToTables(const TextSpec& spec, std::string_view text, Json::Value& tables, uint64_t tableMask = allTables);
// One line of a lines text, already cut into key and value: the first field
// whose label equals the key (exactly) converts the value. 0 also when no
// field has that label (`matched` says which); 1 when the field refuses it.
int textLineToTables(const TextSpec& spec, const std::string& key, const std::string& value, Json::Value& tables,
                     bool* matched = nullptr);

// A set hook's write of `value` at `path` of the tables; false (the
// conversion fails) when a step on the way holds another kind.
bool writeTables(FieldContext& context, const std::string& path, const Json::Value& value);
// The same for a hook of a text field.
bool writeTables(TextContext& context, const std::string& path, const Json::Value& value);

// A record embedded in another: a hook of the outer record's field (as wide
// as `inner`) converts the member at its path as the one table of `inner`,
// whose paths begin with that table's name. A get fills the field's bytes
// that `inner` describes; a set writes the member back whole once `inner`
// converted without failing. The inner conversion's result.
bool convertEmbedded(FieldContext& context, const RecordSpec& inner);

// Channel sets. The mask of the numbers of an array (an element is read as
// a signed integer; numbers outside 0..bits-1 are ignored; anything but an
// array is the empty set), and the ascending numbers of a mask's set bits.
uint64_t channelMaskOf(const Json::Value& numbers, unsigned bits);
Json::Value channelListOf(uint64_t mask, unsigned bits);

// Index of the table whose name is the path's first step, -1 when none.
int tableOfPath(std::span<const TableSpec> tables, const char* path);
// The path with "{ch}" and "{i}" replaced by the numbers.
std::string fillSlots(const char* path, int channel, int index);
// The records a conversion covers: channel -1 walks `count` channels from
// 0, any other valid channel is one record. False for a channel out of
// range or a buffer shorter than the records.
bool channelWalk(const RecordSpec& spec, int channel, int channelCount, size_t length, int& first, int& count);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
