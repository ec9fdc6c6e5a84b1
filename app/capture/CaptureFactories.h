// Module initialisers of the capture chain. Each constructs its factory once
// (a second call does nothing); the factories are destroyed, and
// unregistered, at process exit together with the objects they keep.
//   Device::initDeviceVideoCaptureFactory  "DeviceVideoCapture" (client "Local")
//   Device::initSoftVideoEncoderFactory    "DeviceEncoder" (client "SoftVideoEncoder")
//   Local::initMediaRealStreamFactory      "StreamSource" (client "Local.MediaRealStream")
//   Local::initLocalStreamSourceFactory    "StreamSource" (client "Local.StreamSource"),
//                                          called by initLocalMediaFactories
// Every factory keeps one object per channel (and stream type) for the life
// of the process.
#pragma once

namespace Zolva {
namespace Device {

void initDeviceVideoCaptureFactory();
void initSoftVideoEncoderFactory();

} // namespace Device

namespace Local {

void initMediaRealStreamFactory();
void initLocalStreamSourceFactory();

} // namespace Local
} // namespace Zolva
