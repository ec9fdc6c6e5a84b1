// Module initialiser of the parsing library: the start-up (and every test
// main that creates parsers) calls it once, after the component framework's.
#pragma once

namespace Zolva {
namespace StreamParser {

// Registers the "StreamParser" and "FileParser" factories and the
// library's error texts.
void registerStreamParser();

} // namespace StreamParser
} // namespace Zolva
