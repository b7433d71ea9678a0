// Collecting shown text into the caller's buffer.
#include "render/QuovTextBuffer.h"

#include <cstring>

#include "common/OruText.h"

TQuovTextBuffer::TQuovTextBuffer(char* buffer, int32_t capacity, bool skipRepeats)
    : FBuffer(capacity >= 1 ? buffer : nullptr), FCapacity(capacity), FSkipRepeats(skipRepeats)
{
    if (FBuffer)
        FBuffer[0] = '\0';
}

void TQuovTextBuffer::Offer(const std::string& text)
{
    if (!FBuffer || FStopped)
        return;
    // Compared as 64-bit values: a long text cannot wrap the sum.
    if (static_cast<int64_t>(text.size()) + FWritten + 2 >= FCapacity)
    {
        FStopped = true;
        return;
    }
    // Producers draw a string twice, slightly offset, to make it bold; read once.
    if (FSkipRepeats && !text.empty() && text == FLast)
        return;
    std::memcpy(FBuffer + FWritten, text.data(), text.size());
    FWritten += static_cast<int32_t>(text.size());
    FBuffer[FWritten++] = ' ';
    FBuffer[FWritten] = '\0';
    FLast = text;
}

std::string QuovCollectedUtf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text)
    {
        if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
            continue;
        AppendUtf8(out, c);
    }
    return out;
}
