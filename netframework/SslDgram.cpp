#include <openssl/rand.h>

#include <mutex>

#include "netframework/NetLog.h"
#include "netframework/SockDgram.h"

namespace Zolva {
namespace NetFramework {

namespace {
std::mutex g_ticketMutex;
bool g_ticketDone = false;
unsigned char g_ticketName[16];
unsigned char g_ticketHmac[16];
unsigned char g_ticketAes[16];
}  // namespace

int CSslDgram::Init() {
  std::lock_guard<std::mutex> g(g_ticketMutex);
  if (g_ticketDone) return 0;
  if (RAND_bytes(g_ticketName, sizeof g_ticketName) > 0 && RAND_bytes(g_ticketHmac, sizeof g_ticketHmac) > 0 &&
      RAND_bytes(g_ticketAes, sizeof g_ticketAes) > 0) {
    g_ticketDone = true;
    return 0;
  }
  NF_LOG_FN(NetLogError, "%s : Generate SESSION TICKET KEY  failed\n", __func__);
  return -1;
}

}  // namespace NetFramework
}  // namespace Zolva
