#pragma once
// Scrambling of asset payloads. This is obfuscation with a corruption check
// (the asset header carries an MD5 digest), not protection: the key stream is
// fixed and public in this library, so anyone can unscramble a file.

#include <cstddef>

namespace Orvex {
namespace Encryption {

enum Scheme { kSchemeDefault = 0 };

// Each byte is combined by exclusive-or with a key byte that depends only on
// its position in the payload, so the same call scrambles and unscrambles.
// A null buffer or an unknown scheme answers false and changes nothing.
bool Encrypt(Scheme scheme, unsigned char* data, size_t size);
bool Decrypt(Scheme scheme, unsigned char* data, size_t size);

}  // namespace Encryption
}  // namespace Orvex
