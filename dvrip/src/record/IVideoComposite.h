// Media::IVideoComposite ("VideoComposite"): composes several channels into
// one picture for a compressed playback. No component of this device
// implements it: every lookup fails, and the compressed playback is not
// offered.
#pragma once

#include <vector>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Media {

class IVideoComposite : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "VideoComposite"; }

    // Composes the channels (0-based, at most 1024) in the split mode.
    virtual bool setComposite(int mode, const std::vector<int>& channels) = 0;
};

}  // namespace Media
}  // namespace Zolva
