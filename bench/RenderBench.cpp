// A 100-page text document (60 lines of 80 characters a page, a ruled frame) read through the
// C API and drawn page by page on a canvas at 72 dpi. Reports pages per second and the
// process's peak resident memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Quov200A.h"
#include "support/OruTestPdf.h"

namespace
{
// Writes a generated PDF to a temporary file, then in each iteration opens it, draws every page on
// a canvas of its own and closes it. Opening is therefore part of the measured time, while
// generating the document is not. The file is removed after the last iteration.
constexpr int kPages = 100;

std::string PageContent(int page)
{
    std::string content = "q 0.5 w 36 36 540 720 re S 36 740 m 576 740 l S Q BT /F1 10 Tf 12 TL 50 720 Td ";
    for (int line = 0; line < 60; ++line)
    {
        std::string text = "Page " + std::to_string(page) + " line " + std::to_string(line) + ":";
        while (text.size() < 80)
            text += " quarterly figures";
        content += "(" + text.substr(0, 80) + ") '\n";
    }
    return content + "ET";
}

std::string TextDocument()
{
    TOruTestPdf pdf;
    std::string kids;
    // Objects 1 and 2 are the catalog and page tree. Each page then takes two numbers, its
    // dictionary and its content: the first page is 3 and 4, the last 201 and 202, so the font
    // gets 203.
    const int font = 3 + 2 * kPages;
    for (int page = 0; page < kPages; ++page)
    {
        const int number = 3 + 2 * page;
        kids += std::to_string(number) + " 0 R ";
        pdf.Object(number, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(number + 1) + " 0 R >>");
        pdf.Stream(number + 1, "", PageContent(page + 1));
    }
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
                      " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> >>");
    pdf.Object(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.Trailer("/Root 1 0 R");
    return pdf.Bytes();
}

void BM_RenderTextDocument(benchmark::State& state)
{
    // The process id keeps benchmark processes running at the same time from overwriting each
    // other's file.
    const std::string path = "/tmp/quov_render_bench_" + std::to_string(::getpid()) + ".pdf";
    {
        // The inner scope frees the generated bytes before timing starts, and closing the file
        // flushes it before the engine opens it.
        const std::string bytes = TextDocument();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    for (auto _ : state)
    {
        const uint32_t file = ORUPDF_OpenPDFFile(path.c_str(), nullptr);
        for (int page = 1; page <= kPages; ++page)
        {
            TOruImportRecord record{};
            ORUPDF_GetPDFPage(file, page, &record);
            // At 72 dpi one point is one pixel, so the canvas matches the 612 x 792 MediaBox
            // exactly.
            const uint32_t canvas = ORUPDF_CreateCanvas(612, 792);
            benchmark::DoNotOptimize(ORUPDF_ProcessPDF(&record, nullptr, 0, canvas, 72));
            ORUPDF_DeleteCanvas(canvas);
        }
        ORUPDF_ClosePDFFile(file);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kPages);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
}

BENCHMARK(BM_RenderTextDocument)->Unit(benchmark::kMillisecond);
