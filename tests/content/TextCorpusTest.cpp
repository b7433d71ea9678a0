// Real-world metafiles with text: what poppler extracts holds the known lines, in reading order,
// and the words of their text records come back from the converted pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "interactive/OruPDFDevEX.h"
#include "support/OruPdfTestDevice.h"
#include "platform/OruMetafileHandle.h"
#include "support/OruCorpusFiles.h"
#include "support/OruTestFiles.h"

namespace
{
struct TKnownText
{
    const char* File;                   // under the corpus's emf directory
    // In reading order. Lines in faces that are not installed are left out: the replacement
    // face's widths differ from the advances, and readers see gaps inside words.
    std::vector<std::string> Lines;
};

// Collapses runs of blanks and line ends to one blank, so that layout does not matter.
std::string Flat(const std::string& text)
{
    std::string flat;
    for (const char c : text)
    {
        const bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\r';
        if (blank && (flat.empty() || flat.back() == ' '))
            continue;
        flat += blank ? ' ' : c;
    }
    return flat;
}
}

TEST(TextCorpus, KnownLinesComeOutInReadingOrder)
{
    const std::string corpus = SharedCorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus is not available";
    const TKnownText cases[] = {
        {"windows-spool/EMFSpool_0006.emf",
         {"FileSystemWatcher Class", ".NET Framework Class Library", "Listens to the file system change notifications",
          "Remarks", "You can watch for changes in files and subdirectories of the specified directory."}},
        {"freehep/TestFonts.emf",
         {"[java.awt.Font[family=Serif,name=Serif,style=plain,size=12]]", "This font is a standard font: Serif.",
          // Characters beyond the code page, from the composite fonts and a face that has the dingbats.
          "Unicode chars (greek, dingbats): \u03B1 \u03B2 \u03B3 \u263A \u2665 \u2729 \u270C in Serif"}},
        {"apache-poi/SimpleEMF_mac.emf",
         {"Apache Tika - Apache Tika", "from various documents using existing parser libraries.",
          "See the Apache Tika Incubation Status page for the current incubation status."}},
        {"libemf2svg-ea/EA-test-file-020.emf", {"\u00ABFeatureType\u00BB", "Veglenke", "\u00ABCodeList\u00BB"}},
        {"pyemf3/test-fontbackground.emf",
         {"height=48", "height=-48", "Times New Roman", "All text should be on a green background"}},
    };
    for (const TKnownText& c : cases)
    {
        SCOPED_TRACE(c.File);
        const std::string emf = ReadFileBytes(corpus + "/emf/" + c.File);
        ASSERT_FALSE(emf.empty());
        TPdfTestDevice t;
        TOruPDFDevice& device = *t.Device;
        device.FInfoBlock.DontSaveInfo = true;
        device.BeginDoc(595, 842, 72, 0);
        device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(emf), 0, 0, 0, 0, 0, 0);
        device.EndDoc();
        const std::string path = t.SaveTemp("corpus-text.pdf");
        std::string report;
        EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
        const std::string text = Flat(RunCommand("pdftotext '" + path + "' -").Output);
        size_t at = 0;
        for (const std::string& line : c.Lines)
        {
            const size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << text.substr(0, 2000);
            if (found != std::string::npos)
                at = found + line.size();
        }
    }
}

namespace
{
uint32_t U32At(const std::string& s, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

bool IsWordCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The words (runs of ASCII letters and digits, three or more) of the character text records of
// a metafile (EMR_EXTTEXTOUTA, EMR_EXTTEXTOUTW, EMR_SMALLTEXTOUT), read from the records
// themselves; glyph-number records hold no characters.
std::vector<std::string> RecordWords(const std::string& emf)
{
    constexpr uint32_t kGlyphIndex = 0x10, kNoRect = 0x100, kSmallChars = 0x200;
    std::vector<std::string> words;
    std::string word;
    const auto flush = [&]() {
        if (word.size() >= 3)
            words.push_back(word);
        word.clear();
    };
    const auto readCharacters = [&](size_t from, uint32_t count, size_t unit) {
        for (uint32_t i = 0; i < count; ++i)
        {
            const size_t p = from + i * unit;
            const uint32_t c = static_cast<uint8_t>(emf[p]) | (unit == 2 ? static_cast<uint8_t>(emf[p + 1]) << 8 : 0);
            if (c < 0x80 && IsWordCharacter(static_cast<char>(c)))
                word += static_cast<char>(c);
            else
                flush();
        }
        flush();
    };
    for (size_t at = 0; at + 8 <= emf.size();)
    {
        const uint32_t type = U32At(emf, at), size = U32At(emf, at + 4);
        if (size < 8 || size % 4 != 0 || at + size > emf.size())
            break;
        if ((type == 83 || type == 84) && size >= 76)
        {
            const uint32_t count = U32At(emf, at + 44), offset = U32At(emf, at + 48), options = U32At(emf, at + 52);
            const size_t unit = type == 84 ? 2 : 1;
            if ((options & kGlyphIndex) == 0 && count <= size && offset + count * unit <= size)
                readCharacters(at + offset, count, unit);
        }
        else if (type == 108 && size >= 36)
        {
            const uint32_t count = U32At(emf, at + 16), options = U32At(emf, at + 20);
            const size_t unit = (options & kSmallChars) != 0 ? 1 : 2;
            const size_t offset = (options & kNoRect) != 0 ? 36 : 52;
            if ((options & kGlyphIndex) == 0 && count <= size && offset + count * unit <= size)
                readCharacters(at + offset, count, unit);
        }
        at += size;
    }
    return words;
}

// The same words in poppler's text of the converted page, with how often each occurs.
std::map<std::string, size_t> ExtractedWords(const std::string& text)
{
    std::map<std::string, size_t> words;
    std::string word;
    for (const char c : text + " ")
    {
        if (IsWordCharacter(c))
            word += c;
        else
        {
            if (word.size() >= 3)
                ++words[word];
            word.clear();
        }
    }
    return words;
}

struct TSlantedReading
{
    std::map<std::string, size_t> All;      // every word mutool reads, with its count
    std::map<std::string, size_t> Slanted;  // those it reads on a line neither horizontal nor vertical
};

// The words of mutool's structured text (one <char c="..."/> per character inside <line dir="x y">).
TSlantedReading MutoolWords(const std::string& stext)
{
    TSlantedReading reading;
    std::string word;
    bool slanted = false;
    const auto flush = [&]() {
        if (word.size() >= 3)
        {
            ++reading.All[word];
            if (slanted)
                ++reading.Slanted[word];
        }
        word.clear();
    };
    for (size_t at = stext.find('<'); at != std::string::npos; at = stext.find('<', at + 1))
    {
        const size_t end = stext.find('>', at);
        const std::string tag = stext.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (tag.compare(0, 6, "<line ") == 0)
        {
            flush();
            double x = 1, y = 0;
            const size_t dir = tag.find(" dir=\"");
            if (dir != std::string::npos && std::sscanf(tag.c_str() + dir + 6, "%lf %lf", &x, &y) != 2)
                x = 1, y = 0;
            slanted = std::min(std::fabs(x), std::fabs(y)) > 0.01;
        }
        else if (tag.compare(0, 6, "<char ") == 0)
        {
            // An escaped character (&amp;, &#x3b1;) is never a word character.
            const size_t c = tag.find(" c=\"");
            if (c != std::string::npos && c + 6 < tag.size() && tag[c + 5] == '"' && IsWordCharacter(tag[c + 4]))
                word += tag[c + 4];
            else
                flush();
        }
        else if (tag.compare(0, 7, "</line>") == 0)
            flush();
    }
    flush();
    return reading;
}
}

TEST(TextCorpus, WordsOfTheTextRecordsComeBackFromTheConvertedPages)
{
    const std::string corpus = SharedCorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus is not available";
    std::vector<std::pair<double, std::string>> recalls;
    for (const std::string& file : FilesBelow(corpus + "/emf", ".emf"))
    {
        const std::string emf = ReadFileBytes(file);
        const std::vector<std::string> wanted = RecordWords(emf);
        // Text-heavy files only; damaged files stop playing at their damage.
        if (wanted.size() < 20 || file.find("-corrupted/") != std::string::npos)
            continue;
        TPdfTestDevice t;
        TOruPDFDevice& device = *t.Device;
        device.FInfoBlock.DontSaveInfo = true;
        device.FSettings.FontEmbedding = 5;
        device.BeginDoc(595, 842, 72, 0);
        device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(emf), 0, 0, 0, 0, 0, 0);
        device.EndDoc();
        const std::string path = t.SaveTemp("recall.pdf");
        std::map<std::string, size_t> found = ExtractedWords(RunCommand("pdftotext '" + path + "' -").Output);
        const auto matched = [&wanted](std::map<std::string, size_t> available) {
            size_t hits = 0;
            for (const std::string& w : wanted)
            {
                const auto it = available.find(w);
                if (it != available.end() && it->second > 0)
                {
                    ++hits;
                    --it->second;
                }
            }
            return hits;
        };
        size_t hits = matched(found);
        // Poppler builds words along horizontal and vertical baselines only: text on a slanted
        // baseline (an escapement, a rotating world transform, spiral text) comes out as
        // fragments of a few letters, whatever their order. mutool follows a baseline at any
        // angle, so a word it reads on a slanted line counts as often as mutool reads it.
        if (hits < wanted.size())
        {
            const TSlantedReading mutool = MutoolWords(RunCommand("mutool draw -q -F stext -o - '" + path + "' 2>/dev/null").Output);
            for (const auto& slanted : mutool.Slanted)
                found[slanted.first] = std::max(found[slanted.first], mutool.All.at(slanted.first));
            hits = matched(found);
        }
        recalls.emplace_back(static_cast<double>(hits) / static_cast<double>(wanted.size()), file.substr(corpus.size()));
    }
    ASSERT_FALSE(recalls.empty());
    std::sort(recalls.begin(), recalls.end());
    const double median = recalls[recalls.size() / 2].first;
    std::cout << "word recall over " << recalls.size() << " text files: median " << median << "; below 0.9:";
    for (size_t i = 0; i < recalls.size() && recalls[i].first < 0.9; ++i)
        std::cout << " " << recalls[i].second << " " << recalls[i].first;
    std::cout << "\n";
    EXPECT_GE(median, 0.98);
}
