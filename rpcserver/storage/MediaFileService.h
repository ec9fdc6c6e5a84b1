// CMediaFileService: the JSON-RPC service "mediaFile" of the group
// "storage": one object per recorded file a client creates, opened or
// created, read and written in the binary parts of requests and replies,
// moved in by offset or time, with keyed index and summary entries and an
// encoding description.
#pragma once

#include <cstddef>

#include "app/local/IStorage.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

// The codes of the names of ".params.info.Events" that the code table
// knows, in order, at most eight, zero-terminated.
struct EventCodes {
    char codes[9];
};
EventCodes eventCodesOf(const Json::Value& events);

class CMediaFileService : public RPCServer::TRpcService<CMediaFileService, IMediaFile, RPCServer::Binding::object> {
public:
    CMediaFileService();

    void factoryCreate(Call& c);
    void open(Call& c);
    void create(Call& c);
    void close1(Call& c);
    void seekByTime(Call& c);
    void getCurrentTime(Call& c);
    void writeIndex(Call& c);
    void readIndex(Call& c);
    void insertIndex(Call& c);
    void writeSummary(Call& c);
    void readSummary(Call& c);
    void getFilePath(Call& c);
    void read(Call& c);
    void write(Call& c);
    void seekData(Call& c);
    void seek(Call& c);
    void getPosition(Call& c);
    void getLength(Call& c);
    void writeEncodeSpec(Call& c);
    void readEncodeSpec(Call& c);

private:
    void withInfo(Call& c, bool (IMediaFile::*op)(const MediaFileInfo&));
    void seekWith(Call& c, bool (IMediaFile::*op)(int32_t, uint32_t));
    void readEntry(Call& c, const char* member, bool (IMediaFile::*op)(const char*, unsigned, Json::Value&));
    void writeEntry(Call& c, const char* member, bool (IMediaFile::*op)(const char*, const Json::Value&));
};

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
