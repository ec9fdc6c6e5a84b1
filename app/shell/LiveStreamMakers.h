// The capture path's parse and pack steps as the running program makes
// them: a "StreamParser" component of type "UNKNOWN" cuts the encoder's
// output into frames, a "StreamPackage" component of type "DAV" packs each
// as a ZVAV frame. Installed by the start-up after the parser and packager
// factories are registered, before any stream source is made.
#pragma once

namespace Zolva {
namespace Service {

void installLiveStreamMakers();

} // namespace Service
} // namespace Zolva
