// Importing the pages of a merge file into a new document: pages per second and the
// process's peak resident memory. Run the sizes one per process to compare their peaks:
//   quov_bench --benchmark_filter='ImportPages/100$'   and   .../400, .../1600
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Quov200A.h"

namespace
{
// A document of `pages` pages, each with about 4 KB of text content in a shared font; the
// page tree is one flat node, as office programs write it. Written as it is made, so that
// making it adds nothing to the peak that the import is measured by.
std::string MergeFile(int pages)
{
    const std::string path = "/tmp/quov-import-bench-" + std::to_string(pages) + ".pdf";
    std::ofstream out(path, std::ios::binary);
    size_t written = 0;
    std::vector<size_t> offsets;
    const auto put = [&](const std::string& text) {
        out << text;
        written += text.size();
    };
    const auto add = [&](const std::string& body) {
        offsets.push_back(written);
        put(std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n");
    };
    put("%PDF-1.4\n");
    add("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
        " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>");
    add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i)
    {
        add("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
        std::string content = "BT /F1 10 Tf 72 760 Td 12 TL\n";
        for (int line = 0; line < 60; ++line)
            content += "(Page " + std::to_string(i + 1) + " line " + std::to_string(line) +
                       " of the merge file, imported as a form) '\n";
        content += "ET\n";
        add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    const size_t start = written;
    put("xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (const size_t offset : offsets)
    {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        put(entry);
    }
    put("trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
        std::to_string(start) + "\n%%EOF\n");
    return path;
}

double PeakResidentMB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Every page of the merge file becomes a form and is placed on a page of its own.
void ImportPages(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    const std::string merge = MergeFile(pages);
    for (auto _ : state)
    {
        TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
        ORUPDF_SetIProp(h, ORUPDF_IPROP_COMPRESSION, ORUPDF_COMPRESS_FAST);
        ORUPDF_SetSProp(h, ORUPDF_SPROP_MERGEFILE, merge.c_str());
        ORUPDF_SetIProp(h, ORUPDF_IPROP_MERGEMODE, 2);
        ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, const_cast<char*>("/tmp/quov-import-bench-out.pdf"));
        for (int i = 1; i <= pages; ++i)
        {
            ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr);
            TOruActionParams place{};
            std::snprintf(place.Name, sizeof place.Name, "inpage%d", i);
            ORUPDF_Action(h, ORUPDF_DRAWFORM, 0, &place);
            ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr);
        }
        ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr);
        ORUPDF_Finalize(h);
    }
    state.SetItemsProcessed(state.iterations() * pages);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations() * pages),
                                                   benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = PeakResidentMB();
    std::remove(merge.c_str());
}
BENCHMARK(ImportPages)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
}
