// ZLAV, an outside party's frame format on the ZVAV layout; its reader is a
// flavour of the ZVAV reader.
#pragma once

#include "mediaparser/streamanalzyer/zvavstream/ZVAVStream.h"
