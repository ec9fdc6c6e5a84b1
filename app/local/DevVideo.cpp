#include "app/local/DevVideo.h"

#include <json/value.h>

#include "infra/infra3/Version.h"

namespace Zolva {
namespace Media {

void CDVRIPDevVideoIn::destroy()
{
    delete this;
}

Infra::CVersion CDVRIPDevVideoIn::getVersion()
{
    return Infra::CVersion("CDVRIPDevVideoIn", 1, 0, 0, "", __DATE__);
}

bool CDVRIPDevVideoIn::getMaxSize(Size& size)
{
    size.width = maxWidth;
    size.height = maxHeight;
    return true;
}

bool CDVRIPDevVideoIn::getCaps(Json::Value& caps)
{
    if (!caps.isObject()) {
        caps = Json::Value(Json::objectValue);
    }
    caps["MaxWidth"] = maxWidth;
    caps["MaxHeight"] = maxHeight;
    return true;
}

void CDVRIPDevVideoEnc::destroy()
{
    delete this;
}

Infra::CVersion CDVRIPDevVideoEnc::getVersion()
{
    return Infra::CVersion("CDVRIPDevVideoEnc", 1, 0, 0, "", __DATE__);
}

bool CDVRIPDevVideoEnc::getCompressionTypes(Json::Value& types)
{
    types = Json::Value(Json::arrayValue);
    types.append("MPEG4");
    types.append("H.264");
    return true;
}

} // namespace Media
} // namespace Zolva
