// Text-heavy page: 2,000 runs of 60 characters with advance arrays, played into an in-memory PDF.
// Reports runs (text records) per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Quov200A.h"

namespace
{
void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Record(std::string& s, uint32_t type, const std::string& body)
{
    Put32(s, type);
    Put32(s, static_cast<uint32_t>(8 + body.size()));
    s += body;
}

std::string Ints(std::initializer_list<int32_t> values)
{
    std::string s;
    for (const int32_t v : values)
        Put32(s, static_cast<uint32_t>(v));
    return s;
}

constexpr int kRuns = 2000;
constexpr int kChars = 60;

// A 96 dpi A4 picture: 2,000 lines of 60 characters (EMR_EXTTEXTOUTW, or EMR_EXTTEXTOUTA when
// narrow) in Arial 8 px with irregular advances, 50 lines to a column band. GDI starts in opaque
// background mode, which paints each text's cell; transparent mode shows the text alone.
std::string TextMetafile(bool narrow, bool transparent)
{
    std::string s;
    Record(s, 1, Ints({0, 0, 794, 1123, 0, 0, 21000, 29700, 0x464D4520, 0x10000, 0, 0, 3, 0, 0, 0, 960, 960, 254,
                       254, 0, 0, 0, 254000, 254000}));
    uint32_t records = 1;
    std::string font = Ints({1, -8, 0, 0, 0, 400}) + std::string(8, '\0');
    for (const char16_t c : std::u16string(u"Arial"))
        font += std::string{static_cast<char>(c), 0};
    font.resize(4 + 28 + 64 + 64 + 32, '\0');
    Record(s, 82, font);
    Record(s, 37, Ints({1}));
    Record(s, 22, Ints({24}));          // TA_BASELINE
    records += 3;
    if (transparent)
    {
        Record(s, 18, Ints({1}));       // EMR_SETBKMODE TRANSPARENT
        ++records;
    }
    const char* words = "the quick brown fox jumps over a lazy dog while text flows ";
    for (int run = 0; run < kRuns; ++run)
    {
        const int32_t x = 20, y = 20 + (run % 100) * 11;
        const uint32_t stringOffset = 76;
        const uint32_t stringBytes = narrow ? kChars : kChars * 2;
        std::string body = Ints({x, y, x + 400, y + 10, 1, 0x3F800000, 0x3F800000, x, y, kChars,
                                 static_cast<int32_t>(stringOffset), 0, 0, 0, 0, 0,
                                 static_cast<int32_t>(stringOffset + stringBytes)});
        for (int i = 0; i < kChars; ++i)
        {
            const char c = words[(i + run) % 59];
            body += c;
            if (!narrow)
                body += '\0';
        }
        for (int i = 0; i < kChars; ++i)
            Put32(body, static_cast<uint32_t>(4 + (i * 7 + run) % 3));
        Record(s, narrow ? 83 : 84, body);
        ++records;
    }
    Record(s, 14, Ints({0, 16, 20}));
    ++records;
    const uint32_t size = static_cast<uint32_t>(s.size());
    std::memcpy(&s[48], &size, 4);
    std::memcpy(&s[52], &records, 4);
    return s;
}

uint32_t Handle(bool narrow, bool transparent)
{
    static const std::string kinds[2][2] = {{TextMetafile(false, false), TextMetafile(false, true)},
                                            {TextMetafile(true, false), TextMetafile(true, true)}};
    const std::string& emf = kinds[narrow ? 1 : 0][transparent ? 1 : 0];
    return ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()), reinterpret_cast<const uint8_t*>(emf.data()));
}

// Arguments: drawing options (0: spacing fit; 8: glyph placement), font mode (0 none, 5 subset),
// 8-bit text (1) or UTF-16 (0).
void TextPage(benchmark::State& state, bool transparent)
{
    const uint32_t metafile = Handle(state.range(2) != 0, transparent);
    for (auto _ : state)
    {
        TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
        ORUPDF_SetIProp(h, 26, static_cast<int32_t>(state.range(0)));
        ORUPDF_SetIProp(h, 4, static_cast<int32_t>(state.range(1)));
        ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, nullptr);
        ORUPDF_Action(h, 4544, static_cast<int32_t>(metafile), nullptr);
        ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr);
        benchmark::DoNotOptimize(ORUPDF_Action(h, ORUPDF_COPYOUTPUT, 0, nullptr));
        ORUPDF_Finalize(h);
    }
    state.SetItemsProcessed(state.iterations() * kRuns);
}

void BM_TextPage(benchmark::State& state)
{
    TextPage(state, false);
}

// The text alone, as most producers draw it.
void BM_TextPageTransparent(benchmark::State& state)
{
    TextPage(state, true);
}

void TextArgs(benchmark::internal::Benchmark* b)
{
    b->Args({0, 0, 0})->Args({8, 0, 0})->Args({8, 0, 1})->Args({0, 5, 0})->Unit(benchmark::kMillisecond);
}
}

BENCHMARK(BM_TextPage)->Apply(TextArgs);
BENCHMARK(BM_TextPageTransparent)->Apply(TextArgs);
