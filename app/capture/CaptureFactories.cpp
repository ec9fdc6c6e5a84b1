#include "app/capture/CaptureFactories.h"

#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "app/capture/LocalStreamSource.h"
#include "app/capture/MediaStreamSource.h"
#include "app/capture/SoftVideoEncoder.h"
#include "app/capture/WinCapture.h"
#include "infra/component/ComPtr.h"
#include "infra/component/ModuleFactories.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {

namespace Local {
namespace {

// The capture chain's factories, kept until exit.
struct CaptureModule;
void own(Component::IFactoryUnknown* factory)
{
    Component::TFactoryOwner<CaptureModule>::own(factory);
}

// One object per key, made on first request and kept (with a reference of
// the cache's own) until the cache goes. A request hands the object over as
// an instance: the lookup adds a reference for each later taker.
template <class Key, class T>
class TObjectCache
{
public:
    template <class Make>
    Component::IUnknown* get(const Key& key, Make make)
    {
        Infra::CGuard guard(m_lock);
        auto it = m_objects.find(key);
        if (it != m_objects.end())
            return it->second.get();
        T* object = make();
        if (object == nullptr)
            return nullptr;
        Component::Detail::takeInstanceObject(object);
        m_objects[key].reset(object);
        return object;
    }

    size_t size()
    {
        Infra::CGuard guard(m_lock);
        return m_objects.size();
    }

private:
    Infra::CMutex m_lock;
    std::map<Key, Component::TComPtr<T>> m_objects;
};

using Component::TRegisteredFactory;

} // namespace
} // namespace Local

namespace Device {

class CDeviceVideoCaptureFactory : public Local::TRegisteredFactory<IDevVideoCapture::IFactory, IDevVideoCapture>
{
public:
    CDeviceVideoCaptureFactory() : TRegisteredFactory("Local") {}
    Component::IUnknown* create(int channel) override
    {
        return m_captures.get(channel, [channel] { return new (std::nothrow) CWinCapture(channel); });
    }

private:
    Local::TObjectCache<int, CWinCapture> m_captures;
};

class CSoftVideoEncoderFactory : public Local::TRegisteredFactory<IDevVideoEncoder::IFactory, IDevVideoEncoder>
{
public:
    CSoftVideoEncoderFactory() : TRegisteredFactory("SoftVideoEncoder") {}
    Component::IUnknown* create(int channel) override
    {
        return m_encoders.get(channel, [channel] { return new (std::nothrow) CSoftVideoEncoder(channel); });
    }

private:
    Local::TObjectCache<int, CSoftVideoEncoder> m_encoders;
};

void initDeviceVideoCaptureFactory()
{
    static std::once_flag once;
    std::call_once(once, [] { Local::own(new CDeviceVideoCaptureFactory()); });
}

void initSoftVideoEncoderFactory()
{
    static std::once_flag once;
    std::call_once(once, [] { Local::own(new CSoftVideoEncoderFactory()); });
}

} // namespace Device

namespace Local {

// Keyed by (channel, stream type); requests that differ only in the
// protocol name share a source.
class CLocalStreamSourceFactory
    : public TRegisteredFactory<Stream::IStreamSource::IFactory, Stream::IStreamSource>
{
public:
    CLocalStreamSourceFactory() : TRegisteredFactory("Local.StreamSource") {}
    Component::IUnknown* create(int channel, int streamType, const std::string&) override
    {
        return m_sources.get(std::make_pair(channel, streamType), [channel, streamType] {
            return new (std::nothrow) CLocalStreamSource(channel, streamType);
        });
    }

private:
    TObjectCache<std::pair<int, int>, CLocalStreamSource> m_sources;
};

// Channel numbers and stream types come from peers. A source without a
// producer (a channel the logic table does not hold) is handed out fresh
// and not kept, and the cache holds a bounded number of sources, so
// requests for arbitrary numbers cannot fill memory.
class CMediaRealStreamFactory
    : public TRegisteredFactory<Stream::IStreamSource::IFactory, Stream::IStreamSource>
{
public:
    static constexpr size_t maxCached = 256;

    CMediaRealStreamFactory() : TRegisteredFactory("Local.MediaRealStream") {}
    Component::IUnknown* create(int channel, int streamType, const std::string&) override
    {
        Component::IUnknown* kept = nullptr;
        CMediaStreamSource* made = nullptr;
        kept = m_sources.get(std::make_pair(channel, streamType), [&]() -> CMediaStreamSource* {
            made = new (std::nothrow) CMediaStreamSource(channel, streamType);
            if (made != nullptr && made->hasProducer() && m_sources.size() < maxCached)
                return made;
            return nullptr;
        });
        return kept != nullptr ? kept : made;
    }

private:
    TObjectCache<std::pair<int, int>, CMediaStreamSource> m_sources;
};

void initMediaRealStreamFactory()
{
    static std::once_flag once;
    std::call_once(once, [] { own(new CMediaRealStreamFactory()); });
}

void initLocalStreamSourceFactory()
{
    static std::once_flag once;
    std::call_once(once, [] { own(new CLocalStreamSourceFactory()); });
}

} // namespace Local
} // namespace Zolva
