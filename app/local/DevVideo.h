// Media::CDVRIPDevVideoIn and Media::CDVRIPDevVideoEnc: the video-input and
// encoder capabilities of a channel. Stateless; a new object per lookup,
// deleted by its last release.
#pragma once

#include "app/local/IDevVideoEnc.h"
#include "app/local/IDevVideoIn.h"

namespace Zolva {
namespace Media {

class CDVRIPDevVideoIn : public IDevVideoIn
{
public:
    static constexpr int maxWidth = 1920;
    static constexpr int maxHeight = 1080;

    void destroy() override;
    Infra::CVersion getVersion() override;

    bool getMaxSize(Size& size) override;
    // Sets "MaxWidth" and "MaxHeight" and leaves other members alone.
    bool getCaps(Json::Value& caps) override;
};

class CDVRIPDevVideoEnc : public IDevVideoEnc
{
public:
    void destroy() override;
    Infra::CVersion getVersion() override;

    // ["MPEG4", "H.264"], replacing whatever types held.
    bool getCompressionTypes(Json::Value& types) override;
};

} // namespace Media
} // namespace Zolva
