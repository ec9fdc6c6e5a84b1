// Shared pieces of the fuzz targets: a scratch folder per process and a
// loopback client that plays one input to a server as a hostile peer would
// (in chunks, then a write shutdown, reading whatever comes back until the
// server closes or a deadline passes), and a byte reader of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace VlFuzz {

// A fresh folder under /tmp, made once per process and removed at its end.
const std::string& scratchDir();

// Writes bytes to a file; false on any failure.
bool writeFile(const std::string& path, const uint8_t* data, size_t size);

// Connects to 127.0.0.1:port, writes the input in chunks whose sizes the
// input's first byte chooses, shuts its sending side and reads until the
// peer closes or `waitMs` pass without a byte. -1 when no connection could
// be made, else the number of bytes the server sent.
long playOverLoopback(uint16_t port, const uint8_t* data, size_t size, int waitMs = 200);

// A connected loopback pair: `server` is the accepted side. False when the
// pair cannot be made.
bool loopbackPair(int& client, int& server);

// Writes everything to a blocking socket, shuts its sending side and reads
// until the peer closes or `waitMs` pass without a byte.
long writeAndDrain(int fd, const uint8_t* data, size_t size, int waitMs = 200);

// Reads an input byte by byte; 0 once it is used up.
struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
};

} // namespace VlFuzz
