// RC4 key schedule and keystream.
#include "pdf/OruRC4.h"

#include <utility>

#include "common/OruError.h"

// Turns a key into a permutation of 256 bytes, which RC4Crypt goes on shuffling to draw one
// keystream byte per data byte; a new message needs RC4Init again, because the state carries over
// between calls.
void RC4Init(TOruRC4State& state, const uint8_t* key, size_t keyLength)
{
    OruAssert(keyLength > 0 && keyLength <= 256, "RC4 key length out of range!");
    for (int i = 0; i < 256; ++i)
        state.S[i] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i)
    {
        // A short key repeats, and the cast keeps j modulo 256.
        j = uint8_t(j + state.S[i] + key[size_t(i) % keyLength]);
        std::swap(state.S[i], state.S[j]);
    }
    state.I = 0;
    state.J = 0;
}

void RC4Crypt(TOruRC4State& state, const uint8_t* input, uint8_t* output, size_t count)
{
    uint8_t i = state.I, j = state.J;
    for (size_t n = 0; n < count; ++n)
    {
        i = uint8_t(i + 1);
        j = uint8_t(j + state.S[i]);
        std::swap(state.S[i], state.S[j]);
        output[n] = uint8_t(input[n] ^ state.S[uint8_t(state.S[i] + state.S[j])]);
    }
    state.I = i;
    state.J = j;
}
