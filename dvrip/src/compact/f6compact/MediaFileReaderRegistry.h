// CMediaFileReaderRegistry: the media-file readers that DVRIP clients
// created and have not destroyed yet, each under the id the client sees
// and the session that created it. A reader is made on one connection and
// its data bound on another, so readers belong to the process, not to a
// connection; a session reaches only its own readers.
//
// One per process, made on first use; every operation takes its lock. The
// registry holds one reference to each reader.
#pragma once

#include <cstdint>
#include <list>

#include "app/local/IMediaFileReader.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {

class CMediaFileReaderRegistry {
public:
    typedef Component::TComPtr<Storage::IMediaFileReader> ReaderPtr;

    static CMediaFileReaderRegistry* instance();

    // Makes a reader of the class "MediaFileReader" for `session`; its id
    // (non-zero, unique among the registered readers), 0 when none could be
    // made.
    uint32_t create(uint32_t session);
    // Removes the reader `id` of `session`; false when that session has
    // none of that id.
    bool destroy(uint32_t id, uint32_t session);
    // The reader `id` of `session`; empty for id 0, an unknown id or a
    // reader of another session.
    ReaderPtr find(uint32_t id, uint32_t session);

private:
    CMediaFileReaderRegistry() = default;

    struct Entry {
        uint32_t id;
        uint32_t session;
        ReaderPtr reader;
    };

    uint32_t nextIdLocked();

    Infra::CMutex m_mutex;
    std::list<Entry> m_readers;
    uint32_t m_lastId = 0;
};

}  // namespace DVRIP
}  // namespace Zolva
