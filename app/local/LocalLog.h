// Logging of the local device components: module "Local".
#pragma once

#include "infra/infra3/PrintLog.h"

#define LOCAL_LOG(level, format, ...) ZOLVA_PRINT((level), "Local", "1.0.0", format __VA_OPT__(, ) __VA_ARGS__)
