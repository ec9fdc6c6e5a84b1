// The network application interface lives in app/local/INetApp.h; this
// name stays for code written before it moved there.
#pragma once

#include "app/local/INetApp.h"
