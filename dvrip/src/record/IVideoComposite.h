// Media::IVideoComposite ("Display::VideoComposite"): composes several
// channels into one picture for a multi-picture preview or a compressed
// playback. No component of this device implements it: every lookup fails,
// and neither the preview nor the compressed playback is offered.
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

    static const char* iid() { return "Display::VideoComposite"; }

    // Composes the channels (0-based, at most 1024) in the split mode.
    virtual bool setComposite(int mode, const std::vector<int>& channels) = 0;
    // Shows `channel` in the split mode; the channel that carries the
    // composed picture goes to `previewChannel`.
    virtual bool setMultiPreviewMode(int splitMode, int channel, int* previewChannel)
    {
        (void)splitMode, (void)channel, (void)previewChannel;
        return false;
    }
    // `count`: in the capacity of `modes`, out the number of split modes.
    virtual bool getPlaybackCompressModes(int channel, int* modes, int* count)
    {
        (void)channel, (void)modes, (void)count;
        return false;
    }
    virtual bool setPlaybackChannels(const int* channels, int count, int* result)
    {
        (void)channels, (void)count, (void)result;
        return false;
    }
};

}  // namespace Media
}  // namespace Zolva
