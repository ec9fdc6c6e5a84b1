// Control face of the stand-in WQF adapter that the file-access tests load
// as "WQFAdapter.so" from the test program's directory. A test opens the
// same library itself and steers it through fakeWqfControl.
#pragma once

#include <cstdint>

struct FakeWqfState {
    // What wqfCreate was given.
    char host[64];
    int32_t port;
    char user[64];
    char password[64];
    char openedPath[256];
    int32_t creates;
    int32_t connectionCloses;
    int32_t fileCloses;
    int32_t reads;
};

struct FakeWqfScript {
    int64_t fileLength;
    // Answers of the first wqfRead calls: n > 0 delivers up to n bytes, 0
    // "no data yet", negative values are answered as they are.
    int32_t answers[16];
    int32_t answerCount;
    // After the script: true delivers data (then -2 at the end), false
    // answers 0 for ever.
    bool dataAfterScript;
    // Host names that get an invalid connection, file names that do not open.
    const char* refusedHost;
    const char* missingFile;
};

// Byte p of the fake file.
inline uint8_t fakeWqfByte(int64_t p)
{
    return uint8_t(p * 7 + 3);
}

extern "C" {
typedef FakeWqfState* (*FakeWqfControlFn)(const FakeWqfScript* script);
// Starts a new script (null keeps the current one) and answers the state.
FakeWqfState* fakeWqfControl(const FakeWqfScript* script);
}
