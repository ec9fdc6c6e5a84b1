#include "app/local/IMediaFileReader.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Storage {

using Local::notImplemented;

bool IMediaFileReader::detach(const DataProc&, int) { return notImplemented(); }
bool IMediaFileReader::stop() { return notImplemented(); }
bool IMediaFileReader::startEx(const Json::Value&, const Json::Value&) { return notImplemented(); }
bool IMediaFileReader::attachProc(const DataProc&) { return notImplemented(); }
bool IMediaFileReader::detachProc(const DataProc&, int) { return notImplemented(); }

} // namespace Storage
} // namespace Zolva
