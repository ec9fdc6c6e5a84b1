#include "rpcserver/manager/LocalesService.h"

#include <string>

#include "app/local/IMagicBox.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::Select;

namespace {

typedef CLocalesService S;

const S::Row kMethods[] = {
    {"locales.factory.instance", Select::none, &S::stdFactoryInstance},
    {"locales.destroy", Select::own, &S::stdDestroy},
    {"locales.config", Select::own, &S::config},
    {"locales.SetLanguage", Select::own, &S::setLanguage},
    {"locales.GetLanguageList", Select::own, &S::getLanguageList},
    {"locales.GetParsedString", Select::own, &S::getParsedString},
    {"locales.getCaps", Select::own, &S::getCaps},
    {"locales.LoadString", Select::own, &S::loadString},
    {"locales.getVideoStandardList", Select::own, &S::getVideoStandardList},
    {"locales.listMethod", Select::none, &S::stdListMethod},
};

} // namespace

CLocalesService::CLocalesService() : TRpcService(kMethods) {}

void CLocalesService::config(Call& c)
{
    Json::Value params;
    if (RPCServer::requiredValue(c.request, ".params", params))
        c.result(c.object->config(params));
}

void CLocalesService::setLanguage(Call& c)
{
    std::string language;
    if (!RPCServer::requiredString(c.request, ".params.language", language))
        return;
    c.result(c.object->setLanguage(language.c_str()));
}

void CLocalesService::getLanguageList(Call& c)
{
    Json::Value& list = c.response["params"];
    list = Json::Value();
    c.result(c.object->getLanguageList(list));
}

void CLocalesService::getParsedString(Call& c)
{
    // The whole "params" is the text.
    std::string text;
    if (!RPCServer::requiredString(c.request, ".params", text))
        return;
    std::string parsed;
    if (!c.object->getParsedString(text.c_str(), parsed))
        return;
    c.response["params"] = parsed;
    c.result(true);
}

void CLocalesService::getCaps(Call& c)
{
    Json::Value& caps = c.out("caps");
    c.result(c.object->getCaps(caps));
}

void CLocalesService::loadString(Call& c)
{
    std::string key;
    std::string value;
    if (!RPCServer::requiredString(c.request, ".params.key", key) || !c.object->loadString(key.c_str(), value))
        return;
    c.response["params"]["value"] = value;
    c.result(true);
}

void CLocalesService::getVideoStandardList(Call& c)
{
    const Component::TComPtr<IMagicBox> box = RPCServer::lookupSessionComponent<IMagicBox>(*this);
    if (!box)
        return;
    Json::Value& standards = c.out("VideoStandards");
    c.result(box->getProductDefinition("VideoStandards", standards));
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
