// The caller's text buffer that shown strings are collected into, each followed by a space.
#pragma once

#include <cstdint>
#include <string>

class TQuovTextBuffer
{
public:
    TQuovTextBuffer() = default;
    /// A buffer of capacity bytes (null or a capacity below 1: nothing is collected). It
    /// starts empty and stays zero-terminated. With skipRepeats a string equal to the one
    /// collected just before it is left out.
    TQuovTextBuffer(char* buffer, int32_t capacity, bool skipRepeats);

    /// Appends the UTF-8 text and a space. Once a text does not fit with its space and the
    /// terminating zero, collection stops for the rest of the run.
    void Offer(const std::string& text);
    int32_t Written() const { return FWritten; }

private:
    char* FBuffer = nullptr;
    int32_t FCapacity = 0;
    int32_t FWritten = 0;
    bool FStopped = false;
    bool FSkipRepeats = false;
    std::string FLast;
};

/// UTF-32 text as UTF-8, without control characters and values that are no characters.
std::string QuovCollectedUtf8(const std::u32string& text);
