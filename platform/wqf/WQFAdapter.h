// The entry points of the optional WQF storage adapter ("WQFAdapter.so"),
// an outside library that the parsing library loads at run time from the
// program's own directory to read "wqf://" paths. Only these calls and
// results are relied on; the library's inner working is its own.
//
// Handles are 64-bit values; a connection is usable when isWQFHandleValid
// answers nonzero, a file is open when isWQFFileHandleValid answers 1.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Platform {

// The connection block handed to wqfCreate by address: 136 bytes. It holds
// pointers, so it is laid out for the platform's 64-bit pointers; the
// strings stay valid for the life of the connection.
struct WQFConnectParams {
    const char* host;      // 0
    int32_t port;          // 8
    int32_t reserved0;     // 12
    const char* user;      // 16
    const char* password;  // 24
    uint8_t reserved[104]; // 32..135, zero
};
static_assert(sizeof(WQFConnectParams) == 136, "the adapter expects a 136-byte block");

extern "C" {
// Connection handle for the parameters.
typedef int64_t (*WQFCreateFn)(WQFConnectParams* params);
typedef int32_t (*WQFCloseFn)(int64_t connection);
// File handle; the last argument is always 1 (read).
typedef int64_t (*WQFOpenFileFn)(int64_t connection, const char* path, int32_t flag);
// Bytes read; 0: no data yet, -1: failure that ends the file, -2: end.
typedef int32_t (*WQFReadFn)(int64_t file, void* buffer, int32_t size);
// 1 on success.
typedef int32_t (*WQFSeekFn)(int64_t file, int64_t offset, int32_t whence);
typedef int64_t (*WQFTellFn)(int64_t file);
typedef int32_t (*WQFCloseFileFn)(int64_t file);
typedef int32_t (*WQFHandleValidFn)(int64_t connection);
typedef int32_t (*WQFFileHandleValidFn)(int64_t file);
typedef int32_t (*WQFGetLastErrorFn)();
typedef const char* (*WQFGetErrorMsgFn)(int32_t code);
}

} // namespace Platform
} // namespace Zolva
