// Every RecordSpec and TextSpec of the configuration types, for the generic
// tests that check their layouts and round trips. A new record adds its row
// in RecordRegistry.cpp.
#pragma once

#include <span>

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

std::span<const RecordSpec* const> registeredRecords();
std::span<const TextSpec* const> registeredTexts();

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
