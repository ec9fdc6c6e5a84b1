#include "app/local/LocalFactories.h"

#include <mutex>
#include <new>

#include "app/capture/CaptureFactories.h"
#include "app/local/ConfigManager.h"
#include "app/local/DevVideo.h"
#include "app/local/EventManager.h"
#include "app/local/LocalClient.h"
#include "app/local/LogicDeviceManager.h"
#include "app/local/MagicBox.h"
#include "app/local/MediaEventManager.h"
#include "app/local/StorageComponents.h"
#include "app/local/Upgrader.h"
#include "app/local/UserLoginError.h"
#include "app/local/UserManager.h"
#include "infra/component/ComPtr.h"
#include "infra/component/ModuleFactories.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {

namespace Local {
namespace {

// The local device's factories, kept until exit.
struct LocalModule;
void own(Component::IFactoryUnknown* factory)
{
    Component::TFactoryOwner<LocalModule>::own(factory);
}

} // namespace

// The one object of a factory that hands out a shared instance. The factory
// keeps a reference of its own, so the object lives while the factory can
// hand it out, and every taker gets a reference of its own.
template <class T>
class TKeptInstance
{
public:
    T* get()
    {
        Infra::CGuard guard(m_lock);
        if (!m_object) {
            T* object = new (std::nothrow) T();
            if (object == nullptr) {
                return nullptr;
            }
            // Marks the object as handed out (to this holder): later takers
            // each get a reference added.
            Component::Detail::takeInstanceObject(object);
            m_object.reset(object);
        }
        return m_object.get();
    }

private:
    Infra::CMutex m_lock;
    Component::TComPtr<T> m_object;
};

// Registration shared by every factory of this module: class "Local".
template <class Base, class I>
class TLocalFactory : public Component::TRegisteredFactory<Base, I>
{
public:
    TLocalFactory() : Component::TRegisteredFactory<Base, I>("Local") {}
};

} // namespace Local

namespace Manager {

class CMagicBoxFactory : public Local::TLocalFactory<IMagicBox::IFactory, IMagicBox>
{
public:
    Component::IUnknown* create() override { return m_box.get(); }

private:
    Local::TKeptInstance<CMagicBox> m_box;
};

class CConfigManagerFactory : public Local::TLocalFactory<IConfigManager::IFactory, IConfigManager>
{
public:
    Component::IUnknown* create() override { return m_manager.get(); }

private:
    Local::TKeptInstance<CConfigManager> m_manager;
};

class CUserManagerFactory : public Local::TLocalFactory<IUserManager::IFactory, IUserManager>
{
public:
    Component::IUnknown* create(int) override { return nullptr; }
    Component::IUnknown* create() override { return new (std::nothrow) CUserManager(); }
};

class CEventManagerFactory : public Local::TLocalFactory<IEventManager::IFactory, IEventManager>
{
public:
    Component::IUnknown* create() override { return CEventManager::instance(); }
};

class CUpgraderFactory : public Local::TLocalFactory<IUpgrader::IFactory, IUpgrader>
{
public:
    Component::IUnknown* create() override { return m_upgrader.get(); }

private:
    Local::TKeptInstance<CUpgrader> m_upgrader;
};

class CUserManagerExFactory : public Local::TLocalFactory<IUserManagerEx::IFactory, IUserManagerEx>
{
public:
    Component::IUnknown* create() override { return CUserManagerEx::instance(); }
};

class CUserLoginErrorFactory : public Local::TLocalFactory<IUserLoginError::IFactory, IUserLoginError>
{
public:
    Component::IUnknown* create() override { return CUserLoginError::instance(); }
};

} // namespace Manager

namespace Media {

class CEventManagerExFactory : public Local::TLocalFactory<IEventManagerEx::IFactory, IEventManagerEx>
{
public:
    Component::IUnknown* create() override { return CEventManager::instance(); }
};

class CDVRIPDevVideoInFactory : public Local::TLocalFactory<IDevVideoIn::IFactory, IDevVideoIn>
{
public:
    bool query(int& channels) override
    {
        channels = 0;
        return true;
    }
    Component::IUnknown* create(int) override { return new (std::nothrow) CDVRIPDevVideoIn(); }
};

class CDVRIPDevVideoEncFactory : public Local::TLocalFactory<IDevVideoEnc::IFactory, IDevVideoEnc>
{
public:
    Component::IUnknown* create(int, int, int) override { return new (std::nothrow) CDVRIPDevVideoEnc(); }
};

} // namespace Media

namespace DeviceManager {

class CLogicDeviceManagerFactory
    : public Local::TLocalFactory<ILogicDeviceManager::IFactory, ILogicDeviceManager>
{
public:
    Component::IUnknown* create() override { return m_manager.get(); }

private:
    Local::TKeptInstance<CLogicDeviceManager> m_manager;
};

} // namespace DeviceManager

namespace Storage {

// The name is spelled so.
class CMeidaFileFindFactory : public Local::TLocalFactory<IMediaFileFind::IFactory, IMediaFileFind>
{
public:
    Component::IUnknown* create(int) override { return nullptr; }
    // Callers take this with createComponentObject, which hands the
    // reference made here to them.
    Component::IUnknown* create() override
    {
        CMediaFileFind* finder = m_finder.get();
        if (finder) {
            finder->addRef();
        }
        return finder;
    }

private:
    Local::TKeptInstance<CMediaFileFind> m_finder;
};

class CStorageDeviceManagerFactory
    : public Local::TLocalFactory<IStorageDeviceManager::IFactory, IStorageDeviceManager>
{
public:
    Component::IUnknown* create() override { return m_manager.get(); }

private:
    Local::TKeptInstance<CStorageDeviceManager> m_manager;
};

} // namespace Storage

namespace Component {

class CLocalClientFactory : public Local::TLocalFactory<IClient::IFactory, IClient>
{
public:
    IUnknown* create(const ServerInfo&) override { return new (std::nothrow) CLocalClient(CLocalClient::nextId()); }
};

} // namespace Component

namespace Local {

void initLocalManagerFactories()
{
    static std::once_flag once;
    std::call_once(once, [] {
        own(new Manager::CMagicBoxFactory());
        own(new Manager::CConfigManagerFactory());
        own(new Manager::CUserManagerFactory());
        own(new Manager::CEventManagerFactory());
        own(new Manager::CUpgraderFactory());
        own(new Manager::CUserManagerExFactory());
        own(new Manager::CUserLoginErrorFactory());
        own(new Media::CEventManagerExFactory());
        own(new DeviceManager::CLogicDeviceManagerFactory());
    });
}

void initStorageFactories()
{
    static std::once_flag once;
    std::call_once(once, [] {
        own(new Storage::CMeidaFileFindFactory());
        own(new Storage::CStorageDeviceManagerFactory());
    });
}

void initLocalClientFactory()
{
    static std::once_flag once;
    std::call_once(once, [] { own(new Component::CLocalClientFactory()); });
}

void initLocalMediaFactories()
{
    static std::once_flag once;
    std::call_once(once, [] {
        own(new Media::CDVRIPDevVideoEncFactory());
        own(new Media::CDVRIPDevVideoInFactory());
        initLocalStreamSourceFactory();
    });
}

} // namespace Local
} // namespace Zolva
