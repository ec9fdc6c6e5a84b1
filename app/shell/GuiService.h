// CGuiService: the "Service" component of this program. It owns the main
// window and the single-instance marker "Vellicor", and shows the
// already-running dialog. Made once by its factory, on the GUI thread after
// the Qt application exists; used on the GUI thread only.
#pragma once

#include "app/shell/IService.h"
#include "platform/system/InstanceMarker.h"

class QWidget;

namespace Zolva {
namespace Service {

class CGuiService : public IService {
public:
    static constexpr const char* markerKey = "Vellicor";

    CGuiService();
    ~CGuiService() override;

    void destroy() override;
    Infra::CVersion getVersion() override;

    bool showMainWindow() override;
    bool closeMainWindow() override;
    bool showWarning(const char* kind) override;
    bool isAnotherInstance() override;

    QWidget* mainWindow() const { return m_window; }

private:
    QWidget* m_window = nullptr;
    Platform::CInstanceMarker m_marker;
};

// Module initialiser: constructs the "Service" factory once; it is
// destroyed, and unregistered, at process exit.
void initGuiServiceFactory();

} // namespace Service
} // namespace Zolva
