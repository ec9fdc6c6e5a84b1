// The JSON-RPC session as a hostile peer meets it, on both ways in: a
// loopback connection to the listener, or a connected socket handed to the
// server together with bytes already read from it (the adopted-socket path
// of port sharing). The first input byte picks the way and, for adoption,
// how many bytes count as already read.
#include <unistd.h>

#include "fuzz/support/FuzzDevice.h"
#include "fuzz/support/FuzzSupport.h"
#include "rpcframework/server/RPCServer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VlFuzz::startDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const VlFuzz::DevicePorts& ports = VlFuzz::startDevice();
    if (size < 2 || (data[0] & 1) == 0) {
        VlFuzz::playOverLoopback(ports.rpc, data, size);
        return 0;
    }
    size_t already = data[1] * 4u;
    data += 2;
    size -= 2;
    if (already == 0 || already > size)
        already = size;
    if (already == 0)
        return 0;
    int client = -1;
    int server = -1;
    if (!VlFuzz::loopbackPair(client, server))
        return 0;
    Zolva::RPCFramework::CRPCServer* rpc = Zolva::RPCFramework::CRPCServer::instance();
    if (rpc == nullptr || rpc->portReuseRPCRequest(server, reinterpret_cast<const char*>(data),
                                                   static_cast<int>(already)) != 0)
        ::close(server);
    VlFuzz::writeAndDrain(client, data + already, size - already);
    ::close(client);
    return 0;
}
