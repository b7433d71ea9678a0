// Playback speed: corpus metafiles and a page of 100,000 line segments into in-memory PDFs,
// with compression off and on. Reports pages per second and page content bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Quov200A.h"
#include "content/OruPdfDC.h"
#include "platform/OruPlatform.h"
#include "support/OruCorpusFiles.h"

namespace
{
// Prepares sets of metafile handles and times their conversion into PDFs, one new engine per
// iteration. One set comes from files on disk, the other from a metafile assembled here record by
// record. While a set is built, each accepted metafile is also played once into a separate content
// device, and the summed size later serves as the byte count for throughput. Both sets are built
// on first use and shared by all compression settings.
void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Record(std::string& s, uint32_t type, std::initializer_list<int32_t> values)
{
    Put32(s, type);
    // The size field counts the whole record, including the 8 bytes of type and size: a record
    // with two values is 16 bytes long.
    Put32(s, static_cast<uint32_t>(8 + 4 * values.size()));
    for (const int32_t v : values)
        Put32(s, static_cast<uint32_t>(v));
}

// A 96 dpi picture of 1000 x 1000 pixels with 100,000 line records under one pen.
std::string LinesMetafile()
{
    std::string s;
    // The header has 25 values, so it takes 8 + 100 = 108 bytes. Its device size of 960 pixels
    // over 254 mm gives the 96 dpi. The file size and record count are left 0 here and filled in
    // at the end.
    Record(s, 1, {0, 0, 1000, 1000, 0, 0, 26458, 26458, 0x464D4520, 0x10000, 0, 0, 3, 0, 0, 0, 960, 960, 254, 254,
                  0, 0, 0, 254000, 254000});
    uint32_t records = 1;
    Record(s, 38, {1, 0, 1, 0, 0x00402000});
    Record(s, 37, {1});
    Record(s, 27, {0, 0});
    records += 3;
    for (int i = 0; i < 100000; ++i)
    {
        // Both coordinates stay in 0 to 999: i = 1 draws to (37, 91) and i = 11 to (407, 1). The
        // end points repeat after 1000 records.
        Record(s, 54, {(i * 37) % 1000, (i * 91) % 1000});
        ++records;
    }
    // The end-of-file record closes with its own length, 8 + 3 * 4 = 20 bytes.
    Record(s, 14, {0, 16, 20});
    ++records;
    const uint32_t size = static_cast<uint32_t>(s.size());
    // The totals are known only now. Offsets 48 and 52 are the header's byte size and record
    // count, which comes to 1 + 3 + 100000 + 1 = 100005.
    std::memcpy(&s[48], &size, 4);
    std::memcpy(&s[52], &records, 4);
    return s;
}

// Content bytes a metafile produces, measured once by a content device of its own.
class TContentCounter : public TOruGenericPSDevice
{
public:
    TContentCounter() : TOruGenericPSDevice(OruLinuxPlatform()) {}
    bool CheckOutput() override
    {
        if (!FOutputOpen)
            StartOutput(FContent);
        return true;
    }
    // The content and the device state are cleared first, so one counter can measure many
    // metafiles in turn. If playback throws a std::exception, whatever was written up to that
    // point still counts.
    size_t Measure(const std::string& emf)
    {
        FContent.clear();
        Reset();
        try
        {
            PlayMetafile(reinterpret_cast<const uint8_t*>(emf.data()), emf.size(), 0, 0, 0, 0, false, 0, 0);
        }
        catch (const std::exception&)
        {
        }
        if (FOutputOpen)
            EndOutput();
        return FContent.size();
    }
    std::string FContent;
};

struct TSet
{
    std::vector<uint32_t> Handles;
    int64_t ContentBytes = 0;
};

TSet MakeSet(const std::vector<std::string>& metafiles)
{
    TSet set;
    TContentCounter counter;
    for (const std::string& emf : metafiles)
    {
        const uint32_t h = ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()),
                                                     reinterpret_cast<const uint8_t*>(emf.data()));
        // A rejected metafile adds neither a handle nor bytes, so the two totals describe the same
        // files.
        if (h == 0)
            continue;
        set.Handles.push_back(h);
        set.ContentBytes += static_cast<int64_t>(counter.Measure(emf));
    }
    return set;
}

const TSet& Corpus()
{
    static const TSet set = [] {
        std::vector<std::string> bytes;
        for (const auto& f : FilesBelow(std::string(QUOV_BENCH_SHARED_DIR) + "/corpus/emf", ".emf"))
        {
            std::ifstream in(f, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            bytes.push_back(s.str());
        }
        return MakeSet(bytes);
    }();
    return set;
}

const TSet& Lines()
{
    static const TSet set = MakeSet({LinesMetafile()});
    return set;
}

void Convert(benchmark::State& state, const TSet& set)
{
    if (set.Handles.empty())
    {
        state.SkipWithError("no metafiles (the shared corpus is missing)");
        return;
    }
    int64_t pages = 0;
    for (auto _ : state)
    {
        TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
        ORUPDF_SetIProp(h, 2, static_cast<int32_t>(state.range(0)));
        ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, nullptr);
        for (const uint32_t m : set.Handles)
            ORUPDF_Action(h, 4544, static_cast<int32_t>(m), nullptr);
        ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr);
        benchmark::DoNotOptimize(ORUPDF_Action(h, ORUPDF_COPYOUTPUT, 0, nullptr));
        ORUPDF_Finalize(h);
        pages += static_cast<int64_t>(set.Handles.size());
    }
    state.SetItemsProcessed(pages);
    // The content size was measured beforehand, so the byte count per iteration is the same for
    // every compression setting and the rates can be compared directly.
    state.SetBytesProcessed(set.ContentBytes * state.iterations());
    state.counters["content_MB"] = static_cast<double>(set.ContentBytes) / 1e6;
}

void BM_CorpusPages(benchmark::State& state)
{
    Convert(state, Corpus());
}

void BM_HundredThousandLines(benchmark::State& state)
{
    Convert(state, Lines());
}
}

// Argument: compression property (0 none, 1 Flate best, 3 Flate fast).
BENCHMARK(BM_CorpusPages)->Arg(0)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredThousandLines)->Arg(0)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);
