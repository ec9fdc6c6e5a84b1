// ZVIP reassembly: received bytes, cut at the points the input chooses, go
// through the receive buffer as the connection stream feeds it; every
// complete message is taken out and its text parsed.
#include <algorithm>
#include <cstring>

#include <json/value.h>

#include "infra/memory/Packet.h"
#include "rpcframework/common/JsonText.h"
#include "rpcframework/common/RPCPacket.h"

using namespace Zolva::RPCFramework;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the piece size and a size cap.
    size_t piece = static_cast<size_t>(data[0]) * 97 + 1;
    const bool capped = (data[1] & 1) != 0;
    data += 2;
    size -= 2;
    CRPCRebuiltPacket rebuilt;
    if (capped)
        rebuilt.SetMessageLimit(4096);
    size_t at = 0;
    while (at < size) {
        uint8_t* buffer = rebuilt.GetBuffer();
        if (buffer == nullptr)
            return 0;
        const size_t n = std::min({piece, size - at, static_cast<size_t>(rebuilt.GetBufferLen())});
        std::memcpy(buffer, data + at, n);
        at += n;
        if (rebuilt.SetValidDataLen(static_cast<uint32_t>(n)) <= 0)
            break;
        char* text = nullptr;
        uint32_t length = 0;
        Zolva::Memory::CPacket binary;
        while (rebuilt.GetMessage(text, length, binary) == 0) {
            Json::Value message;
            JsonTextReader reader;
            reader.parse(text, text + std::strlen(text), message);
            delete[] text;
            text = nullptr;
        }
    }
    return 0;
}
