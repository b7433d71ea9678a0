// RC4 stream cipher of the standard security handler.
#pragma once

#include <cstddef>
#include <cstdint>

struct TOruRC4State
{
    uint8_t S[256] = {};
    uint8_t I = 0;
    uint8_t J = 0;
};

// Builds the permutation from a key of keyLength bytes (1 to 256) and sets both indices to 0.
void RC4Init(TOruRC4State& state, const uint8_t* key, size_t keyLength);

// Encrypts or decrypts count bytes, continuing from the state's indices; input and output may
// be the same buffer.
void RC4Crypt(TOruRC4State& state, const uint8_t* input, uint8_t* output, size_t count);
