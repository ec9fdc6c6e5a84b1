// CModifyChannelTitleCompact: the channel titles (0xC6): each title becomes
// the "Name" (and in "VideoIn" also the "RemoteName") of its channel's
// entry; titles beyond the table's entries are dropped.
//
// One static object for the process (its destroy does nothing); no state.
#pragma once

#include "dvrip/src/compact/IModifyChannelTitleCompact.h"

namespace Zolva {
namespace DVRIP {

class CModifyChannelTitleCompact : public Zolva2ProtocolCompact::IModifyChannelTitleCompact {
public:
    void destroy() override {}
    Infra::CVersion getVersion() override;

    bool modifyChannelTitle(const std::vector<std::string>& titles) override;
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::IModifyChannelTitleCompact" for "Local").
void initModifyChannelTitleCompactFactory();

}  // namespace DVRIP
}  // namespace Zolva
