// Baseline JPEG compression through libjpeg.
#include "images/OruJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "images/OruDib.h"

// Setting 0 turns JPEG off, and 1 to 5 pick a listed quality. A negative setting is the quality
// itself with its sign turned, so -80 means 80. INT32_MIN has no positive counterpart and becomes
// INT32_MAX. For 0 and for values above 5, quality keeps what the caller put there.
void ApplyJpegSetting(int32_t setting, bool& on, int32_t& quality)
{
    static const int32_t kQualities[] = {10, 25, 50, 75, 100};
    on = setting != 0;
    if (setting >= 1 && setting <= 5)
        quality = kQualities[setting - 1];
    else if (setting < 0)
        quality = setting == INT32_MIN ? INT32_MAX : -setting;
}

bool LooksLikeJpeg(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // The null and size tests come first, so no byte is read from short data. FF D8 is the JPEG
    // start marker and the next FF opens the marker after it.
    return data && size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF;
}

namespace
{
// libjpeg reports fatal errors through error_exit, which must not return: it jumps
// back to the compressing function.
struct TJpegError
{
    // Manager must stay the first member, because ErrorExit casts libjpeg's pointer to it back to
    // the whole struct.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1);
}

// libjpeg's own handler would print to stderr.
void SilentMessage(j_common_ptr) {}

// Destination writing into the caller's string in blocks.
constexpr size_t kBlock = 65536;

struct TStringDestination
{
    // This too must stay first, as the callbacks cast info->dest to the whole struct.
    jpeg_destination_mgr Manager;
    std::string* Out;
    size_t BlockStart;
};

void InitDestination(j_compress_ptr info)
{
    auto* d = reinterpret_cast<TStringDestination*>(info->dest);
    // Output starts after whatever the caller's string already holds.
    d->BlockStart = d->Out->size();
    d->Out->resize(d->BlockStart + kBlock);
    d->Manager.next_output_byte = reinterpret_cast<JOCTET*>(&(*d->Out)[d->BlockStart]);
    d->Manager.free_in_buffer = kBlock;
}

boolean EmptyOutput(j_compress_ptr info)
{
    auto* d = reinterpret_cast<TStringDestination*>(info->dest);
    // libjpeg calls this when the block is full, so the whole string counts as written and the
    // next block goes at its end.
    d->BlockStart = d->Out->size();
    d->Out->resize(d->BlockStart + kBlock);
    // The resize may move the string, so the write pointer has to be taken anew.
    d->Manager.next_output_byte = reinterpret_cast<JOCTET*>(&(*d->Out)[d->BlockStart]);
    d->Manager.free_in_buffer = kBlock;
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    auto* d = reinterpret_cast<TStringDestination*>(info->dest);
    // The unused tail of the last block is cut: 70000 bytes fill two blocks of 131072 in total,
    // 61072 are free, and 70000 remain.
    d->Out->resize(d->Out->size() - d->Manager.free_in_buffer);
    d->Manager.free_in_buffer = 0;
}

// Everything between setjmp and the jump is plain data, so the jump skips no destructor.
bool Compress(jpeg_compress_struct& info, TJpegError& error, const TOruDib24& dib, int quality,
              JSAMPLE* row, TStringDestination& dest)
{
    // The jump target is set before the first libjpeg call, since each of them may end in
    // ErrorExit.
    if (setjmp(error.Jump))
        return false;
    jpeg_create_compress(&info);
    info.dest = &dest.Manager;
    const uint32_t rows = DibRows(dib.Header);
    const uint32_t width = static_cast<uint32_t>(dib.Header.Width);
    const uint64_t stride = DibStride(dib.Header.Width, 24);
    info.image_width = width;
    info.image_height = rows;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and also set the quality tables, so this goes after
    // the colour space and before jpeg_set_quality.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < rows)
    {
        // JPEG wants the top row first, so rows are read from the last stored one back.
        // jpeg_write_scanlines advances next_scanline, which also ends the loop.
        const uint8_t* s = reinterpret_cast<const uint8_t*>(dib.Bits.data()) + stride * (rows - 1 - info.next_scanline);
        for (uint32_t x = 0; x < width; ++x, s += 3)
        {
            row[3 * x] = s[2];
            row[3 * x + 1] = s[1];
            row[3 * x + 2] = s[0];
        }
        JSAMPROW rowPointer = row;
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}
}

bool AppendJpegFromDib(const TOruDib24& dib, int32_t quality, std::string& out)
{
    if (dib.Header.Width <= 0 || DibRows(dib.Header) == 0 || dib.Header.Width > 65500 || DibRows(dib.Header) > 65500)
        return false;                   // beyond what a JPEG frame can describe
    // The row buffer lives here and not in Compress, so it is freed normally even after a jump.
    std::vector<JSAMPLE> row(static_cast<size_t>(dib.Header.Width) * 3);
    jpeg_compress_struct info{};
    TJpegError error{};
    // The error manager has to be in place before jpeg_create_compress, which can itself report an
    // error.
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.output_message = SilentMessage;
    TStringDestination dest{};
    dest.Out = &out;
    dest.Manager.init_destination = InitDestination;
    dest.Manager.empty_output_buffer = EmptyOutput;
    dest.Manager.term_destination = TermDestination;
    const size_t start = out.size();
    // The clamp takes in direct settings too: INT32_MAX from ApplyJpegSetting becomes 100.
    const bool ok = Compress(info, error, dib, std::clamp(quality, 1, 100), row.data(), dest);
    if (!ok && dest.Manager.free_in_buffer != 0 && out.size() >= start + dest.Manager.free_in_buffer)
        out.resize(out.size() - dest.Manager.free_in_buffer);   // keep only what was produced
    // This runs after success and failure alike, because the jump lands inside Compress and
    // returns here.
    jpeg_destroy_compress(&info);
    return ok;
}
