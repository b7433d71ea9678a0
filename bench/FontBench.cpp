// Subsets of large TrueType files: a Latin font with many composites and a Japanese font, a few
// hundred glyphs used in each, and a whole document that embeds such a subset.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fonts/OruFontStream.h"
#include "fonts/OruTrueTypeReader.h"

namespace
{
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kIpaMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

std::string FileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Marks the glyphs of `count` characters of the font, taken evenly from the given ranges, as
// text would.
std::vector<uint8_t> UsedGlyphs(const std::string& file, const std::vector<std::pair<int32_t, int32_t>>& ranges,
                                int32_t count)
{
    auto reader = TOru_TTF_CMAP::Load(file);
    if (!reader)
        return {};
    std::vector<int32_t> mapped;
    for (const auto& r : ranges)
        for (int32_t c = r.first; c <= r.second; ++c)
            if (reader->GlyphOf(c) != 0)
                mapped.push_back(c);
    const size_t step = mapped.size() / static_cast<size_t>(count) > 0 ? mapped.size() / static_cast<size_t>(count) : 1;
    for (size_t i = 0; i < mapped.size(); i += step)
        reader->MarkCode(mapped[i], false);
    return reader->FUsed;
}

void Subset(benchmark::State& state, const char* path, const std::vector<std::pair<int32_t, int32_t>>& ranges)
{
    const std::string file = FileBytes(path);
    const std::vector<uint8_t> used = UsedGlyphs(file, ranges, static_cast<int32_t>(state.range(0)));
    if (used.empty())
    {
        state.SkipWithError("font not installed");
        return;
    }
    size_t kept = 0;
    for (const uint8_t u : used)
        kept += u;
    std::string subset;
    for (auto _ : state)
    {
        if (!OruSubsetTrueType(file, subset, used))
        {
            state.SkipWithError("subset failed");
            return;
        }
        benchmark::DoNotOptimize(subset.data());
    }
    state.counters["glyphs"] = static_cast<double>(used.size());
    state.counters["marked"] = static_cast<double>(kept);
    state.counters["file_kB"] = static_cast<double>(file.size()) / 1024;
    state.counters["subset_kB"] = static_cast<double>(subset.size()) / 1024;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

// Latin, Greek, Cyrillic and the Latin extensions: most of them composites in DejaVu Sans.
void BM_SubsetDejaVuSans(benchmark::State& state)
{
    Subset(state, kDejaVuSans, {{0x20, 0x24F}, {0x370, 0x3FF}, {0x400, 0x4FF}, {0x1E00, 0x1EFF}});
}
BENCHMARK(BM_SubsetDejaVuSans)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// Kana and common ideographs of a Japanese TrueType font with over 12,000 glyphs.
void BM_SubsetIpaMincho(benchmark::State& state)
{
    Subset(state, kIpaMincho, {{0x3041, 0x30FF}, {0x4E00, 0x9FFF}});
}
BENCHMARK(BM_SubsetIpaMincho)->Arg(300)->Unit(benchmark::kMillisecond);

// Parsing the character map of a large file, as each embedded font does once per document.
void BM_LoadReaderIpaMincho(benchmark::State& state)
{
    const std::string file = FileBytes(kIpaMincho);
    for (auto _ : state)
    {
        auto reader = TOru_TTF_CMAP::Load(file);
        if (!reader)
        {
            state.SkipWithError("font not installed");
            return;
        }
        benchmark::DoNotOptimize(reader.get());
    }
}
BENCHMARK(BM_LoadReaderIpaMincho)->Unit(benchmark::kMillisecond);
}
