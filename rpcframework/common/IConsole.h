// The console interface is one of the device model's interfaces.
#pragma once

#include "app/local/IConsole.h"
