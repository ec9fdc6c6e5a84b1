#include "app/shell/GuiService.h"

#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "app/shell/MainWindowStep.h"
#include "app/shell/SoftRunWarn.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Version.h"

// The compiled-in pictures of the shell (rcc's initialiser is not kept by
// the linker on its own).
static void initShellResources()
{
    Q_INIT_RESOURCE(shell);
}

namespace Zolva {
namespace Service {

CGuiService::CGuiService() : m_marker(markerKey)
{
    initShellResources();
    m_window = createMainWindow();
}

CGuiService::~CGuiService()
{
    delete m_window;
    m_marker.release();
}

void CGuiService::destroy()
{
    delete this;
}

Infra::CVersion CGuiService::getVersion()
{
    return Infra::CVersion("CGuiService", 1, 0, 0, "", "Mar  2 2018");
}

bool CGuiService::showMainWindow()
{
    if (m_window != nullptr)
        m_window->show();
    return true;
}

bool CGuiService::closeMainWindow()
{
    if (m_window != nullptr)
        m_window->close();
    return true;
}

bool CGuiService::showWarning(const char* kind)
{
    if (kind == nullptr || std::strcmp(kind, "SoftRun") != 0)
        return false;
    CSoftRunWarn dialog(nullptr);
    return dialog.exec() == QDialog::Accepted;
}

bool CGuiService::isAnotherInstance()
{
    m_marker.release();
    return !m_marker.acquire();
}

namespace {

class CGuiServiceFactory : public IService::IFactory {
public:
    CGuiServiceFactory() { registerFactory(IService::iid()); }
    ~CGuiServiceFactory() override { unregisterFactory(IService::iid()); }

    const char* clsid() override { return "Local"; }

    Component::IUnknown* create() override
    {
        Infra::CGuard guard(m_lock);
        if (!m_service) {
            CGuiService* service = new (std::nothrow) CGuiService();
            if (service == nullptr)
                return nullptr;
            // The factory keeps the first reference; every taker gets one
            // of its own.
            Component::Detail::takeInstanceObject(service);
            m_service.reset(service);
        }
        return m_service.get();
    }

private:
    Infra::CMutex m_lock;
    Component::TComPtr<CGuiService> m_service;
};

CGuiServiceFactory* g_factory = nullptr;

void destroyFactory()
{
    delete g_factory;
    g_factory = nullptr;
}

} // namespace

void initGuiServiceFactory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_factory = new CGuiServiceFactory();
        std::atexit(destroyFactory);
    });
}

} // namespace Service
} // namespace Zolva
