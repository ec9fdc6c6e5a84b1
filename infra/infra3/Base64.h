// Base64 text of binary data: standard alphabet with "=" padding, no line
// breaks. Stateless; callable from any thread.
#pragma once

namespace Zolva {
namespace Infra {

// Bytes the text of `length` input bytes needs, terminator included.
int base64EncodedSize(int length);

// Writes the text of `length` bytes of `input` and a terminator into
// `output`, which must hold base64EncodedSize(length) bytes. Returns the
// number of characters written including the terminator. A negative length
// counts as 0.
int base64Encode(char* output, const char* input, int length);

// Bytes that decoding `text` writes, the terminating zero byte included.
// The text ends at its first character outside the alphabet.
int base64DecodedSize(const char* text);

// Decodes `text` up to its first character outside the alphabet (padding,
// white space, the terminator, anything else) into `output` and appends a
// zero byte. `outputSize` bounds what may be written: the text usually
// comes from a peer, so when the bytes and the zero byte do not fit nothing
// is decoded and -1 is returned. Otherwise returns the number of decoded
// bytes, the zero byte not counted. A null text decodes as empty.
int base64Decode(char* output, const char* text, int outputSize);

} // namespace Infra
} // namespace Zolva
