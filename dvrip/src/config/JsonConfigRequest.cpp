#include "dvrip/src/config/JsonConfigRequest.h"

#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/f5compact/IF5ServiceCompact.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr char kOperation[] = "Zolva::DVRIP::CmdsConfigUpdate::OnProcessF5";
constexpr uint8_t kJsonRequest = 0xF5;

enum Status : uint8_t {
    statusServed = 0,
    statusFailed = 1,
    statusMalformed = 2,
};

// The reply: the request's header, the status and the answer's length,
// then the answer.
int reply(CmdsConfigUpdate& operation, uint8_t status, const std::string& answer = std::string())
{
    std::vector<uint8_t> message(operation.requestHead(), operation.requestHead() + kDvripHeaderSize);
    message[kHdrCmd] = kJsonRequest;
    message[12] = status;
    writeLE32(message.data() + kHdrExtLen, static_cast<uint32_t>(answer.size()));
    message.insert(message.end(), answer.begin(), answer.end());
    return operation.sendReply(message.data(), static_cast<uint32_t>(message.size()));
}

}  // namespace

bool isWellFormedJsonRequest(const uint8_t* ext, uint32_t length, Json::Value* parsed)
{
    Json::Value root;
    if (ext != nullptr && length > 0)
        Utils::jsonParse(reinterpret_cast<const char*>(ext), reinterpret_cast<const char*>(ext) + length, root);
    bool wellFormed = root.isObject() && Utils::jsonMember(root, "Request").isObject() &&
                      Utils::jsonPath(root, "Request.Name").isString();
    if (parsed != nullptr)
        *parsed = std::move(root);
    return wellFormed;
}

int onJsonConfigRequest(CmdsConfigUpdate& operation)
{
    const uint8_t* head = operation.requestHead();
    if (head == nullptr)
        return -1;
    if (head[kHdrCmd] != kJsonRequest) {
        DVRIP_ERROR("%s::%s:%d cmd error:0x%x\n", __FILE__, kOperation, __LINE__, head[kHdrCmd]);
        return -1;
    }
    uint32_t length = 0;
    const uint8_t* ext = operation.extension(length);
    Json::Value request;
    if (!isWellFormedJsonRequest(ext, length, &request)) {
        DVRIP_ERROR("%s::%s:%d data error!\n", __FILE__, kOperation, __LINE__);
        return reply(operation, statusMalformed);
    }
    auto service = Component::getLocalInstance<Zolva2ProtocolCompact::IF5ServiceCompact>();
    if (!service) {
        DVRIP_ERROR("%s:%d Failed to get F5ServiceCompact component!\n", __FILE__, __LINE__);
        return reply(operation, statusFailed);
    }
    Json::Value answer;
    int status = statusServed;
    service->processRequest(request, answer, status);
    const uint8_t code = static_cast<uint8_t>(status);
    if (code == statusServed && Utils::jsonPathString(request, "Request.OperateType") == "GetConfig")
        return reply(operation, code, Utils::jsonWriteCompact(answer));
    return reply(operation, code);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
