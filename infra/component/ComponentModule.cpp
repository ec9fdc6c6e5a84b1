#include "infra/component/ComponentModule.h"

#include "infra/component/ClientInstanceList.h"
#include "infra/component/ComponentError.h"

namespace Zolva {
namespace Component {

void initComponentFramework()
{
    registerComponentErrors();
    CClientInstanceList::instance();
}

}  // namespace Component
}  // namespace Zolva
