#include "netautoadaptor/NAAPolicy.h"

#include "infra/infra3/Error.h"

namespace Zolva {
namespace NetAutoAdaptor {

namespace {
const unsigned kNotImplemented = 0x10030010;
void notImplemented() { Infra::setLastError(kNotImplemented); }
}  // namespace

int INAAPolicy::config(const NAAConfig&) { return notImplemented(), -1; }
int INAAPolicy::pushFrame(FramePtr&) { return notImplemented(), -1; }
int INAAPolicy::popFrame(FramePtr&) { return notImplemented(), -1; }
int INAAPolicy::getFrame(FramePtr&) { return notImplemented(), -1; }
void INAAPolicy::setFrameSource(const FrameSource&) { notImplemented(); }
int INAAPolicy::frameSize(int) { return notImplemented(), -1; }
int INAAPolicy::dataLength(int) { return notImplemented(), -1; }
int64_t INAAPolicy::frameDelay() { return notImplemented(), -1; }
void INAAPolicy::reset() { notImplemented(); }
void INAAPolicy::noOperation(int, int, int, int) {}
void INAAPolicy::setUserData(int) { notImplemented(); }
int INAAPolicy::getUserData() { return notImplemented(), -1; }
void INAAPolicy::setShieldLevel(int) { notImplemented(); }
void INAAPolicy::dump(int) { notImplemented(); }
int INAAPolicy::setAlgorithm(int, int, const unsigned*, int) { return notImplemented(), -1; }
void INAAPolicy::enableAlgorithm(int) { notImplemented(); }
void INAAPolicy::getBitRates(unsigned&, unsigned&) { notImplemented(); }
void INAAPolicy::getUserInfo(UserInfo*) { notImplemented(); }
void INAAPolicy::getConfig(NAAConfig*) { notImplemented(); }
int INAAPolicy::getFrameRate() { return notImplemented(), -1; }
int INAAPolicy::setSendProc(const SendProc&) { return notImplemented(), -1; }
int INAAPolicy::setBufferStrategy(int) { return notImplemented(), -1; }
int INAAPolicy::setNetInfoProc(const NetInfoProc&, bool) { return notImplemented(), -1; }

}  // namespace NetAutoAdaptor
}  // namespace Zolva
