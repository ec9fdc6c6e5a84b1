#include "dvrip/src/compact/f6compact/MediaFileReaderRegistry.h"

#include <utility>

#include "dvrip/src/core/DvripLog.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace DVRIP {

CMediaFileReaderRegistry* CMediaFileReaderRegistry::instance()
{
    static CMediaFileReaderRegistry* const registry = new CMediaFileReaderRegistry;
    return registry;
}

uint32_t CMediaFileReaderRegistry::nextIdLocked()
{
    // Ids come from a counter that skips 0 and ids still in use, so a
    // client never sees an address and two readers never share an id.
    for (;;) {
        uint32_t id = ++m_lastId;
        if (id == 0)
            continue;
        bool used = false;
        for (const Entry& e : m_readers)
            used = used || e.id == id;
        if (!used)
            return id;
    }
}

uint32_t CMediaFileReaderRegistry::create(uint32_t session)
{
    ReaderPtr reader =
        Component::createComponentObject<Storage::IMediaFileReader>(Component::localClassId, Component::emptyServerInfo);
    if (!reader) {
        DVRIP_ERROR("%s:%d,createComponentObject IMediaFileReader is failed!\n", __FILE__, __LINE__);
        return 0;
    }
    Infra::CGuard guard(m_mutex);
    uint32_t id = nextIdLocked();
    m_readers.push_back(Entry{id, session, reader});
    return id;
}

bool CMediaFileReaderRegistry::destroy(uint32_t id, uint32_t session)
{
    ReaderPtr released;
    {
        Infra::CGuard guard(m_mutex);
        for (auto it = m_readers.begin(); it != m_readers.end(); ++it) {
            if (it->id == id && it->session == session) {
                released = std::move(it->reader);
                m_readers.erase(it);
                break;
            }
        }
    }
    // The reference is dropped outside the lock: a reader may take its time
    // to end.
    if (!released) {
        DVRIP_ERROR("%s:%d,CMediaFileReaderService::destroy cant find object!\n", __FILE__, __LINE__);
        return false;
    }
    return true;
}

CMediaFileReaderRegistry::ReaderPtr CMediaFileReaderRegistry::find(uint32_t id, uint32_t session)
{
    if (id == 0)
        return ReaderPtr();
    Infra::CGuard guard(m_mutex);
    for (const Entry& e : m_readers) {
        if (e.id == id && e.session == session)
            return e.reader;
    }
    return ReaderPtr();
}

}  // namespace DVRIP
}  // namespace Zolva
