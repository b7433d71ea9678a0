// A host text engine drawing 10,000 text runs of 40 characters with advance arrays on 20
// pages at 300 dpi through _ORUPDF_ORUTEXEC, into an in-memory PDF. Reports runs per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Quov200A.h"

namespace
{
// Times whole documents: each iteration creates an engine, draws its pages through direct calls,
// closes the document and frees the engine. The text, advance array, run record and page record
// are built once before timing, and the inner loop changes only the run's baseline and style. The
// output size is requested between ENDDOC and Finalize, while the handle still exists.
constexpr int kPages = 20;
constexpr int kRunsPerPage = 500;
constexpr int kChars = 40;

void BM_DirectTextRuns(benchmark::State& state)
{
    std::vector<int32_t> advances(kChars);
    for (int i = 0; i < kChars; ++i)
        advances[static_cast<size_t>(i)] = 38 + i % 7;          // irregular, as justified lines are
    std::string text;
    for (int i = 0; i < kChars; ++i)
        text += static_cast<char>('a' + i % 26);
    TOruDrawCommand run{};
    run.Command = 0;
    run.FontSize = 10;
    run.BackColor = 0x1FFFFFFF;
    std::strcpy(run.FontName, "Arial");
    run.ExtraKind = 345612;
    // The record holds a bare pointer, so advances must stay alive and keep its size until the
    // last draw call.
    run.ExtraData = advances.data();
    TOruPageRecord page{};
    page.PageWidth = 2550;
    page.PageHeight = 3300;
    page.XRes = page.YRes = 300;
    page.TextColorOverride = 0x1FFFFFFF;
    for (auto _ : state)
    {
        TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
        ORUPDF_SetIProp(h, ORUPDF_IPROP_HOSTUNIT, 200);
        ORUPDF_SetIProp(h, ORUPDF_IPROP_COMPRESSION, ORUPDF_COMPRESS_FAST);
        ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, const_cast<char*>(""));
        for (int p = 0; p < kPages; ++p)
        {
            ORUPDF_InitializePage(h, 0, &page);
            ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr);
            for (int r = 0; r < kRunsPerPage; ++r)
            {
                // 50 lines in each of ten bands across two columns.
                const int32_t left = 150 + (r / 250) * 1150;
                // Run 260 lands in the second column: left is 150 + 1 * 1150 = 1300 and baseline
                // is 200 + 10 * 12 = 320. The last baseline, 200 + 249 * 12 = 3188, stays within
                // the 3300-pixel page height.
                const int32_t baseline = 200 + (r % 250) * 12;
                run.Baseline = baseline;
                run.StyleFlags = (r % 10 == 0) ? 0x02 : 0;
                const int32_t rect[4] = {left, baseline - 40, left + 1100, baseline + 10};
                _ORUPDF_ORUTEXEC(h, &run, rect, text.c_str(), 0, 0);
            }
            ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr);
        }
        ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr);
        const int32_t bytes = ORUPDF_Action(h, ORUPDF_COPYOUTPUT, 0, nullptr);
        state.counters["pdf_bytes"] = bytes;
        ORUPDF_Finalize(h);
    }
    state.SetItemsProcessed(state.iterations() * kPages * kRunsPerPage);
}
}

BENCHMARK(BM_DirectTextRuns)->Unit(benchmark::kMillisecond);
