// The date-time texts of the storage services: requests give
// "year-month-day hour:minute:second" (any field count from the year on),
// replies carry "yyyy-MM-dd HH:mm:ss".
#pragma once

#include <string>

#include "infra/infra3/SystemTime.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

// The record is cleared, then read like "%d-%d-%d %d:%d:%d" up to the first
// part that does not match (unreached fields stay 0). False for a text
// without a first number, or a record isValidDateTime refuses.
bool parseDateTime(const std::string& text, Infra::SystemTime& time);

// Year from 1, month 1..12, day 1..31 (not checked against the month),
// hour 0..24, minute and second 0..60.
bool isValidDateTime(const Infra::SystemTime& time);

// "%04d-%02d-%02d %02d:%02d:%02d" of the record; longer when a field
// needs more digits.
std::string formatDateTime(const Infra::SystemTime& time);

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
