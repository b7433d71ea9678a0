// A page with one 4000 x 3000 true-colour bitmap, written as Flate samples and as JPEG.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

#include "images/OruDib.h"
#include "images/OruImages.h"
#include "interactive/OruPDFDevEX.h"
#include "pdf/OruPdfOutput.h"
#include "platform/OruPlatform.h"

namespace
{
// Builds one 24-bit bitmap in memory, then in each iteration creates a device, draws the bitmap on
// a single page and ends the document. The jpeg flag, fixed by each registration, changes only the
// JpegCompression setting. Filling the pixels is not timed, but their memory still counts toward
// the reported peak.
void BigBitmapPage(benchmark::State& state, bool jpeg)
{
    const int32_t w = 4000, h = 3000;
    TOruDibHeader header;
    header.Width = w;
    header.Height = h;
    header.BitCount = 24;
    const std::string info = DibHeaderBytes(header);
    const uint64_t stride = DibStride(w, 24);
    std::string bits(stride * h, '\0');
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            char* p = &bits[stride * y + 3 * x];
            // The divisors give each channel a smooth gradient that never wraps a byte: 3999 / 16,
            // 2999 / 12 and 6998 / 28 all come to 249.
            p[0] = static_cast<char>(x / 16);
            p[1] = static_cast<char>(y / 12);
            p[2] = static_cast<char>((x + y) / 28);
        }
    int64_t fileSize = 0;
    for (auto _ : state)
    {
        TOruPDFDeviceEX device(OruLinuxPlatform());
        device.FSettings.Compression = 9;
        device.FSettings.JpegCompression = jpeg;
        device.FSettings.JpegQuality = 75;
        device.BeginDoc(612, 792, 72, 0);
        device.StartPage(612, 792, 72, 72, 0);
        TOruBitmapDraw draw;
        draw.UseColorTable = true;
        draw.X = 0;
        draw.Y = 0;
        draw.Width = 600;
        draw.Height = 450;
        draw.Header = TOruByteReader(info);
        draw.Bits = TOruByteReader(bits);
        draw.Rop = 0x00CC0020;
        benchmark::DoNotOptimize(device.DrawBitmap(draw));
        device.EndPage();
        device.EndDoc();
        fileSize = device.FOutput ? device.FOutput->Size() : 0;
    }
    // On Linux ru_maxrss is in kilobytes and holds the highest value since the process started, so
    // the second benchmark run in one process cannot report a lower peak than the first.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["source_MB"] = static_cast<double>(bits.size()) / (1024.0 * 1024.0);
    state.counters["pdf_MB"] = static_cast<double>(fileSize) / (1024.0 * 1024.0);
}
}

BENCHMARK_CAPTURE(BigBitmapPage, Flate, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BigBitmapPage, Jpeg, true)->Unit(benchmark::kMillisecond)->Iterations(3);
