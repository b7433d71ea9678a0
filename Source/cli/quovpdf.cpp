// quovpdf: writes PDF documents through the engine's C interface, as any host would.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Quov200A.h"

namespace
{
// Everything the command line sets, with the converter's defaults: the one place that holds them.
enum TMergeUse { kMergeNone, kMergeAppend, kMergeUnderlay, kMergePagesOf };

// ParseArguments fills one of these in command-line order and the conversion then reads it as
// const. For a plain field the last option given wins, while inputs, texts and information entries
// pile up. Rules that involve several options are checked or resolved after the loop, so that
// their order on the command line does not matter.
struct TOptions
{
    std::string Output;
    int Pages = 1;
    int Width = 595;                                    // a4
    int Height = 842;
    int Rotate = 0;
    int Compression = ORUPDF_COMPRESS_BEST;             // Flate, as readers expect
    int FontEmbedding = 5;                              // ORUPDF_IPROP_FONTEMBEDDING: subsets, portable output
    int Armour = 0;
    // SetProperties resolves the unset value, so --bookmarks and --page-mode can come in either
    // order and an explicit mode still wins.
    int PageMode = -1;                                  // unset: outlines with bookmarks, else none
    int SecurityFlags = 0;                              // ORUPDF_IPROP_SECURITY
    int KeyLength = 0;                                  // ORUPDF_IPROP_KEYLENGTH: 40 bits
    std::string OwnerPassword;
    std::string UserPassword;
    std::vector<std::pair<int, std::string>> Texts;     // string property id, value
    std::string OtherInfo;
    bool NoInfo = false;
    std::vector<std::string> Inputs;                    // metafiles, one page each
    int DrawOptions = 0x0020;                           // the metafile's clip records are applied
    // Kept apart from the option word because --draw-options replaces the whole word: a bit
    // cleared there by an earlier --no-clip would come back.
    bool NoClip = false;                                // clears the clip bit of DrawOptions
    bool Links = false;                                 // ORUPDF_IPROP_AUTOLINKS
    std::string RenderFile;                             // --render: pages of this PDF to PNG files
    std::string TextFile;                               // --text: the text of this PDF
    int Resolution = 150;                               // dots per inch of rendered pages
    int Page = 0;                                       // 0: every page
    bool Bookmarks = false;                             // one per page, titled by its input file
    std::vector<std::string> BookmarkTitles;            // UTF-8, one per page, before the file names
    std::string OpenScript;                             // JavaScript run when the document opens
    // One existing PDF: continued (--append-to), drawn under the new pages (--underlay) or
    // placed among them (--pages-of, before input PagesOfPosition).
    int MergeUse = kMergeNone;
    std::string MergeFile;
    std::string MergePassword;
    // The number of inputs seen before --pages-of. For "a.emf --pages-of x.pdf b.emf" it is 1,
    // which puts the pages of x.pdf in front of b.emf.
    size_t PagesOfPosition = 0;
    bool Each = false;                                  // --each: one PDF per input
    std::string OutputDir;                              // where --each writes, default the current directory
    int Jobs = 1;                                       // worker threads of --each
};

// Takes digits alone, with no sign or space. The limit of nine digits keeps the result at or below
// 999999999, which fits a 32-bit int, so the loop needs no overflow check. A failure can leave a
// partial number: "12a" leaves 12 in value, so test the result before using it.
bool ParseInt(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (const char ch : text)
    {
        if (ch < '0' || ch > '9')
            return false;
        value = value * 10 + (ch - '0');
    }
    return true;
}

// Tries the named sizes first, then WIDTHxHEIGHT such as 300x400, with each side from 1 to 14400
// points. A refused size may already have changed the width or height, which has no effect because
// ParseArguments then ends the run.
bool ParseSize(const std::string& text, TOptions& o)
{
    const struct { const char* name; int w; int h; } kSizes[] = {
        {"a4", 595, 842}, {"letter", 612, 792}, {"legal", 612, 1008}, {"a5", 420, 595},
    };
    for (const auto& s : kSizes)
        if (text == s.name)
        {
            o.Width = s.w;
            o.Height = s.h;
            return true;
        }
    const size_t x = text.find('x');
    // The test for npos has to come first: npos + 1 wraps to 0, and the second substr would then
    // take the whole text as the height.
    return x != std::string::npos && ParseInt(text.substr(0, x), o.Width) && ParseInt(text.substr(x + 1), o.Height) &&
           o.Width > 0 && o.Height > 0 && o.Width <= 14400 && o.Height <= 14400;
}

// A 16-bit word in decimal or with a 0x prefix in hexadecimal.
bool ParseOptionWord(const std::string& text, int& value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        // Six characters are the prefix and four digits, so the value cannot exceed 0xFFFF and
        // this branch needs no range check at the end.
        if (text.size() > 6)
            return false;
        value = 0;
        for (size_t i = 2; i < text.size(); ++i)
        {
            // Setting bit 0x20 turns A to F into a to f and leaves the digits alone, which already
            // have that bit. So 0x1F and 0x1f both give 31.
            const char ch = static_cast<char>(text[i] | 0x20);
            const int digit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        return true;
    }
    return ParseInt(text, value) && value <= 0xFFFF;
}

// The comparison is exact and case-sensitive. Since -1 means no match, the numbers in a table must
// not be negative; callers store the result and then test it for >= 0.
int Choice(const std::string& text, const std::vector<std::pair<const char*, int>>& choices)
{
    for (const auto& c : choices)
        if (text == c.first)
            return c.second;
    return -1;
}

// Splits at the first equals sign, so "Title=a=b" sets the title to "a=b". A key with a property
// of its own goes to Texts, and any other line is kept whole in OtherInfo. A line without an
// equals sign is dropped, which ReadInfoFile relies on; --info tests for the sign before it calls.
void AddInfoLine(const std::string& line, TOptions& o)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    const int id = Choice(key, {{"Author", ORUPDF_SPROP_AUTHOR},
                                {"CreationDate", ORUPDF_SPROP_CREATIONDATE},
                                {"ModDate", ORUPDF_SPROP_MODDATE},
                                {"Producer", ORUPDF_SPROP_PRODUCER},
                                {"Title", ORUPDF_SPROP_TITLE},
                                {"Subject", ORUPDF_SPROP_SUBJECT},
                                {"Keywords", ORUPDF_SPROP_KEYWORDS}});
    if (id > 0)
        o.Texts.emplace_back(id, value);
    else
    {
        // The newline goes between entries, so OtherInfo neither starts nor ends with an empty
        // line.
        if (!o.OtherInfo.empty())
            o.OtherInfo += "\n";
        o.OtherInfo += line;
    }
}

// Security flags for a list such as "print,copy"; -1 for an unknown item.
int ParsePermissions(const std::string& text)
{
    int flags = 0;
    size_t pos = 0;
    // Running while pos equals the size makes a trailing comma count as an empty item: "print,"
    // comes round again at pos 6, finds "" and is refused. An empty list is refused in the same
    // way. After a proper last item pos is size + 1 and the loop ends.
    while (pos <= text.size())
    {
        size_t end = text.find(',', pos);
        if (end == std::string::npos)
            end = text.size();
        // The items are combined with OR, so "print,copy" gives 0x0A. "print-low" carries the
        // print bit 0x02 as well as 0x20, and "all" is the sum of print, change, copy and annotate
        // without 0x20.
        const int flag = Choice(text.substr(pos, end - pos),
                                {{"print", 0x02}, {"print-low", 0x22}, {"change", 0x04}, {"copy", 0x08},
                                 {"annotate", 0x10}, {"all", 0x1E}});
        if (flag < 0)
            return -1;
        flags |= flag;
        pos = end + 1;
    }
    return flags;
}

// The first line of a password file, without its line end.
bool ReadPasswordFile(const std::string& path, std::string& password)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file gives an empty password and still counts as read; failing to open the file is
    // what gets reported. The stream is binary, so a carriage return before the newline arrives
    // here and is removed below.
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return true;
}

// The lines of a file without their line ends.
bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    // Empty lines are kept because bookmark titles are matched to pages by line number. A last
    // line without a newline is still delivered, and a final newline adds no extra line. Lines are
    // appended, so a second titles file continues the first.
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// A whole file of at most 16 MiB.
bool ReadSmallFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && bytes.size() <= (16u << 20);
}

// Empty lines and lines with # in the first column are skipped; a # further on belongs to the
// value. Entries join those from --title and the like in command-line order.
bool ReadInfoFile(const std::string& path, TOptions& o)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return false;
    for (const std::string& line : lines)
        if (!line.empty() && line[0] != '#')
            AddInfoLine(line, o);
    return true;
}

// What applying an option's value came to.
enum TApplied { kApplied, kInvalid, kUnreadable };

// A false result becomes a usage error, which ParseArguments reports with exit code 2.
TApplied Valid(bool ok)
{
    return ok ? kApplied : kInvalid;
}

// A false result means that a file named by the option could not be read, which ends the run with
// exit code 1 instead of 2.
TApplied Readable(bool ok)
{
    return ok ? kApplied : kUnreadable;
}

// Adds the encryption bit and leaves the permission bits alone, so the options that imply
// encryption may come in any order and number. It returns a fixed result so that an option's
// function can end with this call.
TApplied Encrypt(TOptions& o)
{
    o.SecurityFlags |= 0x01;
    return kApplied;
}

TApplied SetMerge(TOptions& o, int use, const std::string& file)
{
    if (o.MergeUse != kMergeNone)
        return kInvalid;                // a document has one merge file
    o.MergeUse = use;
    o.MergeFile = file;
    // Taken while the arguments are still being read, so it counts just the inputs to the left of
    // the option. Convert uses it for --pages-of alone.
    o.PagesOfPosition = o.Inputs.size();
    return kApplied;
}

// An entry given twice is stored twice. SetProperties sends both in order, and the engine keeps
// the later one.
TApplied AddText(TOptions& o, int id, const std::string& value)
{
    o.Texts.emplace_back(id, value);
    return kApplied;
}

// One command-line option: its names, the name of its value (null for a switch), its help
// and what it does. The help may continue on further lines, which start at the help column.
struct TOption
{
    const char* Short;                  // "-o", or null
    const char* Long;                   // "--output"
    const char* Value;                  // "FILE", or null for a switch
    const char* Help;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work
    // through o alone. A switch is called with an empty value, and ParseArguments ignores its
    // result.
    TApplied (*Apply)(const std::string& value, TOptions& o);
};

// This one table drives both the parser and the help text, so a new option needs no more than a
// row here and its field in TOptions. FindOption takes the first match, so a name must not occur
// twice. Long must not be null; Short and Value may be.
const TOption kOptions[] = {
    {"-o", "--output", "FILE",
     "the PDF to write; \"-\" writes to standard output; with --render\n"
     "the PNG files, %d standing for the page number",
     [](const std::string& v, TOptions& o) { o.Output = v; return kApplied; }},
    {"-n", "--pages", "N", "number of empty pages without inputs (default 1)",
     [](const std::string& v, TOptions& o) { return Valid(ParseInt(v, o.Pages) && o.Pages <= 100000); }},
    {"-s", "--page-size", "SIZE", "a4, letter, legal, a5 or WIDTHxHEIGHT in points (default a4)",
     [](const std::string& v, TOptions& o) { return Valid(ParseSize(v, o)); }},
    {"-r", "--rotate", "DEG", "page rotation: 0, 90, 180 or 270 (default 0)",
     [](const std::string& v, TOptions& o) {
         // The result is stored before it is tested, so a wrong angle leaves -1 in the field. That
         // value is not used, since kInvalid ends the run. The other options that store a Choice
         // work the same way.
         return Valid((o.Rotate = Choice(v, {{"0", 0}, {"90", 90}, {"180", 180}, {"270", 270}})) >= 0);
     }},
    {"-c", "--compress", "MODE", "none, runlength, fast or best (Flate levels 1 and 9; default best)",
     [](const std::string& v, TOptions& o) {
         return Valid((o.Compression = Choice(v, {{"none", ORUPDF_COMPRESS_NONE},
                                                  {"runlength", ORUPDF_COMPRESS_RUNLENGTH},
                                                  {"fast", ORUPDF_COMPRESS_FAST},
                                                  {"best", ORUPDF_COMPRESS_BEST}})) >= 0);
     }},
    {"-a", "--armour", "MODE", "none, ascii85 or hex (default none)",
     [](const std::string& v, TOptions& o) {
         return Valid((o.Armour = Choice(v, {{"none", 0}, {"ascii85", 1}, {"hex", 2}})) >= 0);
     }},
    {"-d", "--draw-options", "N", "drawing option word (integer property 26), decimal or 0x hex (default 0x0020)",
     [](const std::string& v, TOptions& o) { return Valid(ParseOptionWord(v, o.DrawOptions)); }},
    {nullptr, "--no-clip", nullptr, "ignore the metafiles' clip records (clears option 0x0020)",
     [](const std::string&, TOptions& o) { o.NoClip = true; return kApplied; }},
    {"-f", "--fonts", "MODE", "none, embed or subset: TrueType fonts referenced, embedded whole or as subsets of the "
     "characters used (default subset)",
     [](const std::string& v, TOptions& o) {
         return Valid((o.FontEmbedding = Choice(v, {{"none", 0}, {"embed", 1}, {"subset", 5}})) >= 0);
     }},
    {"-l", "--links", nullptr, "text starting with http:// becomes a link to that address",
     [](const std::string&, TOptions& o) { o.Links = true; return kApplied; }},
    {nullptr, "--render", "FILE.pdf", "draw the pages of FILE.pdf into PNG files (-o page-%d.png)",
     [](const std::string& v, TOptions& o) { o.RenderFile = v; return kApplied; }},
    {nullptr, "--text", "FILE.pdf", "write the text of FILE.pdf to standard output, a line per page",
     [](const std::string& v, TOptions& o) { o.TextFile = v; return kApplied; }},
    {nullptr, "--resolution", "DPI", "dots per inch of rendered pages, 1 to 2400 (default 150)",
     [](const std::string& v, TOptions& o) {
         return Valid(ParseInt(v, o.Resolution) && o.Resolution >= 1 && o.Resolution <= 2400);
     }},
    {nullptr, "--page", "N", "render or read page N only (default every page)",
     [](const std::string& v, TOptions& o) { return Valid(ParseInt(v, o.Page) && o.Page >= 1); }},
    {"-b", "--bookmarks", nullptr,
     "a bookmark for each page, titled by its input's file name\n"
     "(\"Page N\" for empty pages); the outline shows when the document opens",
     [](const std::string&, TOptions& o) { o.Bookmarks = true; return kApplied; }},
    {nullptr, "--bookmark-titles", "FILE", "the bookmark titles instead, one UTF-8 line per page; implies --bookmarks",
     [](const std::string& v, TOptions& o) {
         // Setting the flag here lets a titles file work without --bookmarks; pages beyond its
         // last line fall back to the titles that PageTitle builds.
         o.Bookmarks = true;
         return Readable(ReadLines(v, o.BookmarkTitles));
     }},
    {nullptr, "--open-script", "FILE", "JavaScript from FILE, run when the document opens",
     [](const std::string& v, TOptions& o) { return Readable(ReadSmallFile(v, o.OpenScript)); }},
    {nullptr, "--page-mode", "MODE", "none, outlines, thumbs or fullscreen (default none)",
     [](const std::string& v, TOptions& o) {
         return Valid((o.PageMode = Choice(v, {{"none", 0}, {"outlines", 1}, {"thumbs", 2}, {"fullscreen", 3}})) >=
                      0);
     }},
    {nullptr, "--title", "TEXT", "/Title",
     [](const std::string& v, TOptions& o) { return AddText(o, ORUPDF_SPROP_TITLE, v); }},
    {nullptr, "--author", "TEXT", "/Author",
     [](const std::string& v, TOptions& o) { return AddText(o, ORUPDF_SPROP_AUTHOR, v); }},
    {nullptr, "--subject", "TEXT", "/Subject",
     [](const std::string& v, TOptions& o) { return AddText(o, ORUPDF_SPROP_SUBJECT, v); }},
    {nullptr, "--keywords", "TEXT", "/Keywords",
     [](const std::string& v, TOptions& o) { return AddText(o, ORUPDF_SPROP_KEYWORDS, v); }},
    {nullptr, "--producer", "TEXT", "/Producer",
     [](const std::string& v, TOptions& o) { return AddText(o, ORUPDF_SPROP_PRODUCER, v); }},
    {nullptr, "--created", "DATE", "/CreationDate, written as given (for example D:20240517134530)",
     [](const std::string& v, TOptions& o) { return AddText(o, ORUPDF_SPROP_CREATIONDATE, v); }},
    {nullptr, "--modified", "DATE", "/ModDate, written as given",
     [](const std::string& v, TOptions& o) { return AddText(o, ORUPDF_SPROP_MODDATE, v); }},
    {nullptr, "--info", "KEY=VALUE", "a further information entry (repeatable)",
     [](const std::string& v, TOptions& o) {
         // AddInfoLine returns nothing, so the comma expression supplies the true that the
         // condition needs. It runs only once an equals sign has been found, so an entry given
         // here is never silently dropped.
         return Valid(v.find('=') != std::string::npos && (AddInfoLine(v, o), true));
     }},
    {nullptr, "--info-file", "FILE",
     "information entries from a file of KEY=VALUE lines; the keys\n"
     "Title, Author, Subject, Keywords, Producer, CreationDate and\n"
     "ModDate set those entries, any other key adds an entry",
     [](const std::string& v, TOptions& o) { return Readable(ReadInfoFile(v, o)); }},
    {nullptr, "--no-info", nullptr, "write no information dictionary entries",
     [](const std::string&, TOptions& o) { o.NoInfo = true; return kApplied; }},
    {nullptr, "--encrypt", nullptr, "encrypt the document (RC4); implied by the options below",
     [](const std::string&, TOptions& o) { return Encrypt(o); }},
    {nullptr, "--user-password-file", "FILE", "the password that opens the document: the first line of FILE",
     [](const std::string& v, TOptions& o) {
         // Encrypt runs for its side effect, and its comparison is always true. Because && stops
         // early, the encryption bit is set only after the password file has been read.
         return Readable(ReadPasswordFile(v, o.UserPassword) && Encrypt(o) == kApplied);
     }},
    {nullptr, "--owner-password-file", "FILE", "the password that grants every right: the first line of FILE",
     [](const std::string& v, TOptions& o) {
         return Readable(ReadPasswordFile(v, o.OwnerPassword) && Encrypt(o) == kApplied);
     }},
    {nullptr, "--user-password", "PW", "the same given directly (other users of the machine can see it)",
     [](const std::string& v, TOptions& o) { o.UserPassword = v; return Encrypt(o); }},
    {nullptr, "--owner-password", "PW", "",
     [](const std::string& v, TOptions& o) { o.OwnerPassword = v; return Encrypt(o); }},
    {nullptr, "--key-length", "BITS", "40 or 128 (default 40)",
     [](const std::string& v, TOptions& o) {
         // Naming a key length asks for encryption by itself. The stored value is a selector and
         // not a bit count: 0 stands for 40 bits and 1 for 128.
         Encrypt(o);
         return Valid((o.KeyLength = Choice(v, {{"40", 0}, {"128", 1}})) >= 0);
     }},
    {nullptr, "--allow", "LIST",
     "what readers may do, comma-separated: print, print-low, change,\n"
     "copy, annotate or all (default: nothing)",
     [](const std::string& v, TOptions& o) {
         const int flags = ParsePermissions(v);
         // The -1 of an unknown item has every bit set, so it must not reach the OR. Repeated
         // options add up: --allow print and --allow copy together give 0x0A, and Encrypt makes
         // that 0x0B.
         o.SecurityFlags |= flags > 0 ? flags : 0;
         Encrypt(o);
         return Valid(flags >= 0);
     }},
    {nullptr, "--append-to", "FILE.pdf", "continue FILE.pdf: the output is its pages followed by the new ones",
     [](const std::string& v, TOptions& o) { return SetMerge(o, kMergeAppend, v); }},
    {nullptr, "--underlay", "FILE.pdf",
     "draw page N of FILE.pdf under new page N, which takes its size\n(a letterhead)",
     [](const std::string& v, TOptions& o) { return SetMerge(o, kMergeUnderlay, v); }},
    {nullptr, "--pages-of", "FILE.pdf", "place the pages of FILE.pdf here, between the metafile pages",
     [](const std::string& v, TOptions& o) { return SetMerge(o, kMergePagesOf, v); }},
    {nullptr, "--merge-password-file", "FILE", "the password of that FILE.pdf: the first line of FILE",
     [](const std::string& v, TOptions& o) { return Readable(ReadPasswordFile(v, o.MergePassword)); }},
    {nullptr, "--merge-password", "PW", "the same given directly",
     [](const std::string& v, TOptions& o) { o.MergePassword = v; return kApplied; }},
    {nullptr, "--each", nullptr, "convert each input to its own PDF, named after it (a.emf gives a.pdf)",
     [](const std::string&, TOptions& o) { o.Each = true; return kApplied; }},
    {nullptr, "--output-dir", "DIR", "where --each writes its PDFs (default: the current directory)",
     [](const std::string& v, TOptions& o) { o.OutputDir = v; return kApplied; }},
    {"-j", "--jobs", "N", "with --each, convert N files at a time (default 1)",
     [](const std::string& v, TOptions& o) { return Valid(ParseInt(v, o.Jobs) && o.Jobs >= 1 && o.Jobs <= 256); }},
};

// The help text: each option's names and value, then its help from column 27 (34 for the
// longest names).
std::string Usage()
{
    std::string text =
        "Usage: quovpdf [options] [INPUT.emf|INPUT.wmf ...] -o OUTPUT.pdf\n"
        "       quovpdf [options] --each [--output-dir DIR] [-j N] INPUT.emf|INPUT.wmf ...\n"
        "       quovpdf --render FILE.pdf -o page-%d.png [--resolution DPI] [--page N]\n"
        "       quovpdf --text FILE.pdf [--page N]\n"
        "Converts enhanced and Windows metafiles into a PDF document, one page per metafile,\n"
        "each page sized by its metafile; without inputs it writes empty pages. --render\n"
        "draws the pages of a PDF file into PNG files and --text writes their text.\n"
        "\n"
        "Options:\n";
    // A lambda, because --version and --help are not in the table: ParseArguments handles them
    // itself, but they need the same layout.
    const auto addOption = [&text](const char* shortName, const char* longName, const char* value, const char* help) {
        // Four spaces take the place of "-o, " where there is no short name, so the long names
        // line up.
        std::string names = std::string("  ") + (shortName ? std::string(shortName) + ", " : "    ") + longName;
        if (value)
            names += std::string(" ") + value;
        // The column must stay above the length of the names, because the subtraction below is
        // unsigned and would wrap. "--owner-password-file FILE" takes 32 characters with its
        // indent and still fits under 34; a row of more than 34 would need a wider column.
        const size_t column = names.size() < 25 ? 27 : 34;
        const std::string indent(27, ' ');
        std::string lines = help;
        // The search resumes just behind the newline it handled, and the inserted indent holds no
        // newline itself, so each line break is visited once.
        for (size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1))
            lines.insert(at + 1, indent);
        // A row with empty help ends right after the names, without trailing spaces.
        text += *help ? names + std::string(column - names.size(), ' ') + lines + "\n" : names + "\n";
    };
    for (const TOption& option : kOptions)
        addOption(option.Short, option.Long, option.Value, option.Help);
    addOption(nullptr, "--version", nullptr, "show the version of the converter and of the engine");
    addOption("-h", "--help", nullptr, "show this text");
    return text;
}

// Names must match completely, so neither "--output=x" nor joined short options are recognised.
// Short is tested for null before the comparison, because comparing a string with a null pointer
// is undefined. The result points into the static table and stays valid for the whole run.
const TOption* FindOption(const std::string& arg)
{
    for (const TOption& option : kOptions)
        if ((option.Short && arg == option.Short) || arg == option.Long)
            return &option;
    return nullptr;
}

// Returns 0 to go on, otherwise the exit code (-1: the help was shown).
int ParseArguments(int argc, char** argv, TOptions& o)
{
    // Options and inputs can be mixed freely and take effect from left to right. The first error
    // ends the loop, so an argument behind it is not looked at, not even --help.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help")
        {
            std::cout << Usage();
            return -1;
        }
        if (arg == "--version")
        {
            // The engine gives its version through an action, which takes a handle, so one is
            // created for this question alone.
            TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
            std::cout << "quovpdf " << QUOV_VERSION << " (engine version " << ORUPDF_Action(h, ORUPDF_VERSION, 0, nullptr)
                      << ")\n";
            ORUPDF_Finalize(h);
            return -1;
        }
        if (arg.size() > 1 && arg[0] != '-')
        {
            o.Inputs.push_back(arg);
            continue;
        }
        const TOption* option = FindOption(arg);
        if (option && !option->Value)
        {
            option->Apply(std::string(), o);
            continue;
        }
        if (i + 1 >= argc)
        {
            std::cerr << "quovpdf: " << arg << " needs a value (see --help)\n";
            return 2;
        }
        // Advancing i here takes the value out of the loop, so it may start with a dash: in "-o -"
        // the second dash is the output name and not an option.
        const std::string value = argv[++i];
        if (!option)
        {
            std::cerr << "quovpdf: unknown option " << arg << " (see --help)\n";
            return 2;
        }
        switch (option->Apply(value, o))
        {
        case kApplied: break;
        case kUnreadable: std::cerr << "quovpdf: cannot read " << value << "\n"; return 1;
        case kInvalid:
            std::cerr << "quovpdf: invalid value for " << arg << ": " << value << " (see --help)\n";
            return 2;
        }
    }
    // These rules wait until the loop is done because the options may come in any order. With
    // --each the output names are derived from the inputs, so a single -o has no meaning there.
    if (o.Each && (o.Inputs.empty() || !o.Output.empty() || o.MergeUse != kMergeNone))
    {
        std::cerr << "quovpdf: --each takes inputs and no -o or merge file (see --help)\n";
        return 2;
    }
    // --text writes to standard output and --each makes its own names. --render does need -o, for
    // the pattern of its PNG files.
    if (o.Output.empty() && o.TextFile.empty() && !o.Each)
    {
        std::cerr << "quovpdf: no output file given (-o FILE, see --help)\n";
        return 2;
    }
    // Clearing after the loop lets --no-info win over --title, --info and the rest wherever it
    // stands on the command line.
    if (o.NoInfo)
    {
        o.Texts.clear();
        o.OtherInfo.clear();
    }
    return 0;
}

// Hands the settings to the engine.
void SetProperties(TOruEngineHandle* h, const TOptions& o)
{
    // Sent in command-line order. Each call replaces the property, so the last of several titles
    // is the one that stays.
    for (const auto& text : o.Texts)
        ORUPDF_SetSProp(h, text.first, text.second.c_str());
    if (!o.OtherInfo.empty())
        ORUPDF_SetSProp(h, ORUPDF_SPROP_OTHERINFO, o.OtherInfo.c_str());
    ORUPDF_SetIProp(h, ORUPDF_IPROP_COMPRESSION, o.Compression);
    ORUPDF_SetIProp(h, ORUPDF_IPROP_FONTEMBEDDING, o.FontEmbedding);
    ORUPDF_SetIProp(h, ORUPDF_IPROP_ARMOUR, o.Armour);
    // An explicit mode wins, including 0 for none; without one, bookmarks choose mode 1 so that
    // the outline shows.
    ORUPDF_SetIProp(h, ORUPDF_IPROP_PAGEMODE, o.PageMode >= 0 ? o.PageMode : o.Bookmarks ? 1 : 0);
    ORUPDF_SetIProp(h, ORUPDF_IPROP_SECURITY, o.SecurityFlags);
    ORUPDF_SetIProp(h, ORUPDF_IPROP_KEYLENGTH, o.KeyLength);
    ORUPDF_SetSProp(h, ORUPDF_SPROP_OWNERPASSWORD, o.OwnerPassword.c_str());
    ORUPDF_SetSProp(h, ORUPDF_SPROP_USERPASSWORD, o.UserPassword.c_str());
    // The clip bit is removed here, after parsing: a word of 0x0021 with --no-clip is sent as
    // 0x0001.
    ORUPDF_SetIProp(h, ORUPDF_IPROP_DRAWOPTIONS, o.NoClip ? o.DrawOptions & ~0x0020 : o.DrawOptions);
    ORUPDF_SetIProp(h, ORUPDF_IPROP_AUTOLINKS, o.Links ? 1 : 0);
    // --underlay and --pages-of share mode 2. The engine gets the same settings for both, and the
    // difference lies in where Convert places the pages.
    if (o.MergeUse != kMergeNone)
    {
        ORUPDF_SetSProp(h, ORUPDF_SPROP_MERGEFILE, o.MergeFile.c_str());
        ORUPDF_SetSProp(h, ORUPDF_SPROP_MERGEPASSWORD, o.MergePassword.c_str());
        ORUPDF_SetIProp(h, ORUPDF_IPROP_MERGEMODE, o.MergeUse == kMergeAppend ? 1 : 2);
    }
}

struct TPageSize
{
    int Width, Height;
};

// The page sizes of the file whose pages are drawn into the document, in whole points.
bool ReadMergePageSizes(const TOptions& o, std::vector<TPageSize>& sizes)
{
    // A file that is continued, or no merge file at all, needs no sizes here: sizes stays empty
    // and the call succeeds.
    if (o.MergeUse != kMergeUnderlay && o.MergeUse != kMergePagesOf)
        return true;
    const uint32_t file = ORUPDF_OpenPDFFile(o.MergeFile.c_str(), o.MergePassword.c_str());
    if (file == 0)
    {
        std::cerr << "quovpdf: " << o.MergeFile << " is not a readable PDF file (or needs --merge-password)\n";
        return false;
    }
    const int count = ORUPDF_PDFPageCount(file);
    // The engine counts pages from 1, so page i ends up at sizes[i - 1]. Each page must add
    // exactly one entry, or later pages would be paired with the wrong size and form name.
    for (int i = 1; i <= count; ++i)
    {
        TOruImportRecord record{};
        // Adding 0.5 before the cut rounds to the nearest point: 841.89 becomes 842 instead of
        // 841.
        const bool read = ORUPDF_GetPDFPage(file, i, &record);
        // A page that cannot be read is left out by the engine too; its place stays letter size.
        sizes.push_back(read ? TPageSize{static_cast<int>(record.PageWidth + 0.5f),
                                         static_cast<int>(record.PageHeight + 0.5f)}
                             : TPageSize{612, 792});
    }
    ORUPDF_ClosePDFFile(file);
    return true;
}

// Fields not set here stay zero. The same record serves the converter's own page size and the
// sizes taken from a merge file, so resolution and rotation are alike for both.
TOruPageRecord PageRecord(const TOptions& o, int width, int height)
{
    // Page sizes in points: 72 host units per inch.
    TOruPageRecord page{};
    page.PageWidth = width;
    page.PageHeight = height;
    page.XRes = 72;
    page.YRes = 72;
    page.Flags = o.Rotate == 270 ? 3 : o.Rotate == 90 ? 1 : o.Rotate;
    // The record starts zeroed, so the value that means no override has to be set explicitly.
    page.TextColorOverride = 0x1FFFFFFF;
    return page;
}

// Starts a page of the size of page `index` (from 0) of the merge file and draws that page
// on it; the converter's own page size is restored for the pages that follow.
bool StartMergedPage(TOruEngineHandle* h, const TOptions& o, const std::vector<TPageSize>& sizes, size_t index)
{
    // The index must be below sizes.size(), which the callers check. On success the page is left
    // open, so that a metafile can be drawn over it, and the caller has to end it.
    const TOruPageRecord merged = PageRecord(o, sizes[index].Width, sizes[index].Height);
    ORUPDF_InitializePage(h, 0, &merged);
    const bool started = ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr) != ORUPDF_ACTION_ERROR;
    // The size is put back even when the page did not start, and before the form is drawn, so no
    // way out leaves the merged size behind for the next page.
    const TOruPageRecord own = PageRecord(o, o.Width, o.Height);
    ORUPDF_InitializePage(h, 0, &own);
    TOruActionParams place{};
    // Form names count from 1 while index counts from 0: index 0 draws "inpage1".
    std::snprintf(place.Name, sizeof place.Name, "inpage%zu", index + 1);
    // When the page did not start, && skips the drawing and the failure is passed on.
    return started && ORUPDF_Action(h, ORUPDF_DRAWFORM, 0, &place) != ORUPDF_ACTION_ERROR;
}

// Every page of the merge file as a page of its own.
bool AddMergedPages(TOruEngineHandle* h, const TOptions& o, const std::vector<TPageSize>& sizes)
{
    // Stops at the first failure, so that the caller's Fail reports the message of that action.
    // With no sizes it adds nothing and succeeds.
    for (size_t i = 0; i < sizes.size(); ++i)
        if (!StartMergedPage(h, o, sizes, i) || ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr) == ORUPDF_ACTION_ERROR)
            return false;
    return true;
}

// Messages of other kinds are ignored. The data pointer is read as text for kind 1 alone, so a new
// kind needs its own branch before its data is touched.
void ORUPDF_CALL OnMessage(void*, int32_t kind, int32_t value, void* data)
{
    // One write per line: worker threads of --each share standard error, and a line put
    // together piece by piece would hold its lock for several writes and could interleave.
    if (kind == 1)
        std::cerr << "quovpdf: message " + std::to_string(value) + ": " + static_cast<const char*>(data) + "\n";
}

// The PNG file of a page: the pattern's %d replaced by the page number; a pattern without
// one gets "-N" before its extension when several pages are written.
std::string PageFileName(const std::string& pattern, int page, bool several)
{
    // With page 3, "page-%d.png" gives "page-3.png". The pattern is searched and not used as a
    // printf format, so other percent signs in it stay as they are and a second %d is not
    // replaced.
    const size_t at = pattern.find("%d");
    if (at != std::string::npos)
        return pattern.substr(0, at) + std::to_string(page) + pattern.substr(at + 2);
    if (!several)
        return pattern;
    const size_t dot = pattern.rfind('.');
    const size_t slash = pattern.rfind('/');
    // A dot counts as the start of an extension only behind the last slash. For page 2,
    // "out/page.png" becomes "out/page-2.png", while "out.d/page" becomes "out.d/page-2" and keeps
    // its folder name.
    const size_t cut = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : pattern.size();
    return pattern.substr(0, cut) + "-" + std::to_string(page) + pattern.substr(cut);
}

// Runs body for each selected page of a PDF file with the page's record; returns the exit code.
template <typename F>
int ForEachPage(const std::string& fileName, int onlyPage, F body)
{
    const uint32_t file = ORUPDF_OpenPDFFile(fileName.c_str(), nullptr);
    if (file == 0)
    {
        std::cerr << "quovpdf: " << fileName << " is not a readable PDF file\n";
        return 1;
    }
    const int count = ORUPDF_PDFPageCount(file);
    // A page number beyond the end is a wrong argument, hence exit code 2. An onlyPage of 0
    // selects all pages and passes this test even for a file without pages, for which the loop
    // then does nothing.
    if (onlyPage > count)
    {
        std::cerr << "quovpdf: " << fileName << " has " << count << " pages\n";
        ORUPDF_ClosePDFFile(file);
        return 2;
    }
    int status = 0;
    // With a page selected both bounds are that page, so the loop runs once.
    for (int page = onlyPage ? onlyPage : 1; page <= (onlyPage ? onlyPage : count); ++page)
    {
        TOruImportRecord record{};
        // A page that cannot be read does not stop the others. It sets status to 1, which later
        // successes do not reset.
        if (!ORUPDF_GetPDFPage(file, page, &record))
        {
            std::cerr << "quovpdf: " << fileName << ": page " << page << " cannot be read\n";
            status = 1;
            continue;
        }
        if (!body(page, record, count))
            status = 1;
    }
    ORUPDF_ClosePDFFile(file);
    return status;
}

// This is a warning and leaves the exit code alone: what was produced before the damage is still
// written by the caller.
void ReportDamage(int32_t result, const std::string& fileName, int page)
{
    if (result == ORUPDF_ACTION_ERROR)
        std::cerr << "quovpdf: " << fileName << ": page " << page << " has damaged content; drawn up to the damage\n";
}

// A canvas is created, drawn, saved and deleted within one page, so no more than one is held at a
// time, however long the file is.
int RenderPages(const TOptions& o)
{
    return ForEachPage(o.RenderFile, o.Page, [&](int page, const TOruImportRecord& record, int count) {
        const double scale = o.Resolution / 72.0;
        // Points become pixels by dpi / 72, rounded up so that a partly covered pixel is kept: 595
        // points at 150 dpi are 1239.58, giving 1240. Subtracting 0.01 absorbs rounding noise, so
        // that 612 points, exactly 1275 pixels, cannot turn into 1276.
        const double w = std::ceil(record.PageWidth * scale - 0.01), h = std::ceil(record.PageHeight * scale - 0.01);
        // The range is tested while the sizes are still doubles, because converting a double that
        // does not fit an int32_t is undefined. A size out of range and a canvas that could not be
        // created both give 0 and share the message below.
        const uint32_t canvas =
            w >= 1 && h >= 1 && w <= 32767 && h <= 32767 ? ORUPDF_CreateCanvas(static_cast<int32_t>(w), static_cast<int32_t>(h)) : 0;
        if (canvas == 0)
        {
            std::cerr << "quovpdf: page " << page << " is too large at " << o.Resolution << " dpi\n";
            return false;
        }
        ReportDamage(ORUPDF_ProcessPDF(&record, nullptr, 0, canvas, o.Resolution), o.RenderFile, page);
        // The number is added to a plain name only when several files would otherwise overwrite
        // each other, so a selected page or a one-page file keeps the name as given.
        const std::string name = PageFileName(o.Output, page, !o.Page && count > 1);
        const bool saved = ORUPDF_SaveCanvasPNG(canvas, name.c_str()) == 1;
        // Deleted before the result is looked at, so a failed save releases the canvas too.
        ORUPDF_DeleteCanvas(canvas);
        if (!saved)
            std::cerr << "quovpdf: cannot write " << name << "\n";
        return saved;
    });
}

int WriteText(const TOptions& o)
{
    return ForEachPage(o.TextFile, o.Page, [&](int page, const TOruImportRecord& record, int) {
        // Text is never longer than a few bytes per content byte; a page whose text fills the
        // buffer anyway is read again with a larger one.
        for (size_t capacity = static_cast<size_t>(record.Size) * 4 + 4096;; capacity *= 2)
        {
            // The engine takes the buffer size as an int32_t, so the capacity is capped there. A
            // Size of 1000 starts with 8096 bytes and doubles to 16192 if needed. The vector
            // starts zeroed, so strlen finds an end even if nothing is written.
            std::vector<char> text(std::min<size_t>(capacity, INT32_MAX));
            const int32_t written =
                ORUPDF_ProcessPDF(&record, text.data(), static_cast<int32_t>(text.size()), 0, 72);
            ReportDamage(written, o.TextFile, page);
            // The length comes from the text itself, since the return value may be the error code
            // of a damaged page whose text is still wanted.
            const size_t length = std::strlen(text.data());
            // Less than about 4096 bytes of room left is taken as a sign that the text may have
            // been cut: a buffer of 8096 is accepted up to 3999 characters. At INT32_MAX it cannot
            // grow, so the text is written as it stands, which also ends the loop.
            if (length + 4096 < text.size() || text.size() == INT32_MAX)
            {
                std::cout << std::string(text.data(), length) << "\n";
                return true;
            }
        }
    });
}

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf16(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();)
    {
        const auto b = static_cast<unsigned char>(text[i]);
        // The leading bits give the number of bytes that follow: 0xC3 has one, 0xE2 two, 0xF0
        // three. A continuation byte such as 0xA9 in this place matches none and gives -1.
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // The whole sequence must lie within the text, or the loop below would read past its end
        // when a title breaks off in mid-character.
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            valid = (next >> 6) == 2;
            // Each following byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 0x29,
            // which is 0xE9.
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            out += u'\uFFFD';
            // Just one byte is skipped, so a valid character right behind a broken one is not lost
            // with it.
            ++i;
            continue;
        }
        // Characters above U+FFFF take two units. For U+1F600 the remainder is 0xF600, whose upper
        // ten bits give D83D and whose lower ten give DE00.
        if (c >= 0x10000)
        {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// The title of page `index` (0-based): the titles file's line, else the input's file name
// without folder and extension, else "Page N".
std::string PageTitle(const TOptions& o, size_t index)
{
    // The line number alone decides, so an empty line in the titles file gives an empty title and
    // not the file name.
    if (index < o.BookmarkTitles.size())
        return o.BookmarkTitles[index];
    if (index >= o.Inputs.size())
        return "Page " + std::to_string(index + 1);
    std::string name = o.Inputs[index];
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // The last dot is cut, so "a.b.emf" gives "a.b". A dot in first place is part of the name, so
    // ".emf" does not become an empty title.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// A top-level bookmark for the page that comes next.
bool AddPageBookmark(TOruEngineHandle* h, const TOptions& o, size_t index)
{
    if (!o.Bookmarks)
        return true;
    // The parameters hold a pointer into this string, so it has to live until the action has
    // returned; a temporary would be gone by then.
    const std::u16string title = Utf16(PageTitle(o, index));
    TOruActionParams p{};
    p.Kind = 1;                                         // the whole page
    p.OutlineMode = 1;
    p.TextFlags = 0x02;
    p.TextPtr = title.c_str();
    return ORUPDF_Action(h, ORUPDF_BOOKMARK, 0, &p) != ORUPDF_ACTION_ERROR;
}

bool AddOpenScript(TOruEngineHandle* h, const TOptions& o)
{
    if (o.OpenScript.empty())
        return true;
    // The script is first stored under a name and then bound to the opening of the document by
    // that name, so the two strings must use the same one and keep this order. They are not const
    // because the action takes a pointer to writable data.
    std::string text = "OpenScript=" + o.OpenScript;
    std::string event = "OpenAction=OpenScript";
    return ORUPDF_Action(h, ORUPDF_JAVASCRIPT, 0, text.data()) != ORUPDF_ACTION_ERROR &&
           ORUPDF_Action(h, ORUPDF_OPENACTION, 0, event.data()) != ORUPDF_ACTION_ERROR;
}

// Prints the engine's last error and ends the handle, so the caller must return at once and not
// use it again. The message has to be fetched first, because it belongs to the handle.
int Fail(TOruEngineHandle* h)
{
    // The first call, without a buffer, asks for the length; one more byte leaves room for the
    // terminator.
    std::vector<char> text(static_cast<size_t>(ORUPDF_GetLastError(h, nullptr, 0)) + 1);
    ORUPDF_GetLastError(h, text.data(), static_cast<int32_t>(text.size()));
    std::cerr << "quovpdf: " << text.data() << "\n";
    ORUPDF_Finalize(h);
    return 1;
}

// The file-creation mask of the process, read once before any worker starts.
mode_t CreationMask()
{
    // The mask can be read only by setting it, so for a moment it is 0 for the whole process, and
    // a file created by another thread just then would get wider permissions. The static keeps
    // this to a single time, and later calls return the stored value.
    static const mode_t mask = [] {
        const mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

// The output PDF: written under a temporary name beside the target, renamed to the target
// on success and removed otherwise. An empty target (standard output) names no file.
class TOutputFile
{
public:
    explicit TOutputFile(const std::string& target) : FTarget(target)
    {
        if (FTarget.empty())
            return;
        // Being in the same directory keeps the rename within one file system, where it replaces
        // the target in a single step. mkstemp needs the six X at the end and overwrites them in
        // this buffer with the name it chose.
        std::string name = FTarget + ".XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0)
        {
            // Equal names mark that there is no temporary file: Commit then has nothing to rename,
            // and the destructor leaves the target alone.
            FTemporary = FTarget;       // the engine then reports that it cannot create the target
            return;
        }
        // mkstemp creates the file readable by its owner alone, and the rename would carry that
        // over to the finished PDF. With a mask of 022 this gives the usual 0644.
        fchmod(fd, 0666 & ~CreationMask());
        close(fd);
        FTemporary = name;
    }
    // A copy would have its own destructor and could remove the temporary file while the first
    // object still needs it.
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    ~TOutputFile()
    {
        // Removes the temporary file on each way out without a successful Commit, including a
        // failed rename. It never deletes the target itself.
        if (!FCommitted && !FTemporary.empty() && FTemporary != FTarget)
            std::remove(FTemporary.c_str());
    }

    const std::string& Temporary() const { return FTemporary; }
    bool Commit()
    {
        FCommitted = FTemporary == FTarget || std::rename(FTemporary.c_str(), FTarget.c_str()) == 0;
        return FCommitted;
    }

private:
    std::string FTarget;
    std::string FTemporary;
    bool FCommitted = false;
};

// Writes one document of the options' inputs to output ("-": standard output). The PDF is
// written to a temporary file beside the output and renamed when it is complete, so a
// failed conversion leaves no partial file.
int Convert(const TOptions& o, const std::string& output)
{
    // Done before the engine handle exists, so a merge file that cannot be read needs no cleanup.
    std::vector<TPageSize> mergePages;
    if (!ReadMergePageSizes(o, mergePages))
        return 1;
    // From here on each return has to end the handle, either through Fail or with ORUPDF_Finalize.
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, &OnMessage, nullptr);
    if (!h)
        return 1;
    SetProperties(h, o);

    const bool toStdout = output == "-";
    // The object is destroyed on return, after the handle has been ended on each of those paths,
    // so the engine is done with the file before it is removed.
    TOutputFile file(toStdout ? std::string() : output);
    std::string name = file.Temporary();
    if (ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, name.data()) == ORUPDF_ACTION_ERROR || !AddOpenScript(h, o))
        return Fail(h);
    const TOruPageRecord page = PageRecord(o, o.Width, o.Height);
    ORUPDF_InitializePage(h, 0, &page);
    const bool underlay = o.MergeUse == kMergeUnderlay;
    bool damaged = false;
    for (size_t index = 0; index < o.Inputs.size(); ++index)
    {
        const std::string& input = o.Inputs[index];
        // Compared before the input is played, so the placed pages come in front of it. A position
        // behind the last input does not occur in this loop and is handled after it.
        if (o.MergeUse == kMergePagesOf && index == o.PagesOfPosition && !AddMergedPages(h, o, mergePages))
            return Fail(h);
        if (!AddPageBookmark(h, o, index))
            return Fail(h);
        // Under a page of the merge file, the metafile draws into the page begun for it.
        const bool onMerged = underlay && index < mergePages.size();
        if (onMerged && !StartMergedPage(h, o, mergePages, index))
            return Fail(h);
        // Played while no page is open, a metafile starts and ends a page of its own size.
        const uint32_t metafile = ORUPDF_GetEnhMetaFile(input.c_str());
        // This failure has its own message instead of the engine's last error, so Fail would print
        // the wrong text here.
        if (metafile == 0)
        {
            std::cerr << "quovpdf: " + input + " is not a readable enhanced or Windows metafile\n";
            ORUPDF_Finalize(h);
            return 1;
        }
        const int32_t result = ORUPDF_Action(h, ORUPDF_METAFILE, static_cast<int32_t>(metafile), nullptr);
        // Deleted before the result is tested, so the error paths below cannot leave the metafile
        // handle behind.
        ORUPDF_DeleteEnhMetaFile(metafile);
        // A page begun by StartMergedPage is still open and has to be ended here; otherwise the
        // metafile has already ended its own.
        if (result == ORUPDF_ACTION_ERROR ||
            (onMerged && ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr) == ORUPDF_ACTION_ERROR))
            return Fail(h);
        // A damaged record is a warning: the page keeps what was drawn and the document goes on.
        // Asking stops after the first report, since later inputs would be blamed for the same
        // flag.
        if (!damaged && ORUPDF_Action(h, ORUPDF_METAFILEERROR, 0, nullptr) == 1)
        {
            damaged = true;             // the flag stays set for the rest of the document
            std::cerr << "quovpdf: " + input + ": a damaged record ended its playback early\n";
        }
    }
    // Covers --pages-of behind the last input, and a run with no inputs at all, where both numbers
    // are 0.
    if (o.MergeUse == kMergePagesOf && o.PagesOfPosition >= o.Inputs.size() && !AddMergedPages(h, o, mergePages))
        return Fail(h);
    // Without inputs the empty pages; a continued file or placed pages need none.
    const bool emptyPages = o.Inputs.empty() && (o.MergeUse == kMergeNone || underlay);
    for (int i = 0; emptyPages && i < o.Pages; ++i)
    {
        // With --underlay, page numbers beyond the end of the merge file become plain empty pages
        // of the converter's own size, which StartMergedPage has restored.
        const bool onMerged = underlay && static_cast<size_t>(i) < mergePages.size();
        if (!AddPageBookmark(h, o, static_cast<size_t>(i)) ||
            (onMerged ? !StartMergedPage(h, o, mergePages, static_cast<size_t>(i))
                      : ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr) == ORUPDF_ACTION_ERROR) ||
            ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr) == ORUPDF_ACTION_ERROR)
            return Fail(h);
    }
    // The document has to be finished before Commit, or the rename would put an incomplete PDF in
    // place of the target.
    if (ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr) == ORUPDF_ACTION_ERROR)
        return Fail(h);
    if (!toStdout && !file.Commit())
    {
        std::cerr << "quovpdf: cannot write " << output << "\n";
        ORUPDF_Finalize(h);
        return 1;
    }
    if (toStdout)
    {
        // The first call asks for the size and the second fills a buffer of that size. Both need
        // the handle, so it is ended afterwards.
        const int32_t size = ORUPDF_Action(h, ORUPDF_COPYOUTPUT, 0, nullptr);
        std::vector<char> bytes(static_cast<size_t>(size));
        ORUPDF_Action(h, ORUPDF_COPYOUTPUT, size, bytes.data());
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }
    ORUPDF_Finalize(h);
    return 0;
}

// The PDF that --each writes for an input: its name with ".pdf" for its extension.
std::string EachOutputName(const TOptions& o, const std::string& input)
{
    // Without a slash, npos + 1 wraps to 0 and the whole name is taken. The input's folder is
    // dropped: "in/a.emf" gives "a.pdf" in the current directory, or "out/a.pdf" with --output-dir
    // out.
    std::string base = input.substr(input.find_last_of('/') + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    return (o.OutputDir.empty() ? std::string() : o.OutputDir + "/") + base + ".pdf";
}

// --each: every input to its own PDF by -j worker threads, each with its own engine handle.
// A progress line on a terminal, a summary at the end; exit status 1 when any failed.
int ConvertEach(const TOptions& options)
{
    const size_t total = options.Inputs.size();
    // The shared counter hands out the work. Each next++ is atomic, so no two workers get the same
    // input, and a slow file does not hold up the others.
    std::atomic<size_t> next{0};
    std::atomic<size_t> converted{0}, failed{0};
    std::mutex progressLock;
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const auto work = [&]() {
        for (size_t index = next++; index < total; index = next++)
        {
            // Each conversion gets its own copy of the options, cut down to one input, so the
            // workers share nothing that they change. Within Convert that input has index 0.
            TOptions one = options;
            one.Inputs = {options.Inputs[index]};
            // With an index of 0 in each document, all of them would take the first line of the
            // titles file, so bookmarks use the input's name instead.
            one.BookmarkTitles.clear();
            const bool ok = Convert(one, EachOutputName(options, options.Inputs[index])) == 0;
            ++(ok ? converted : failed);
            if (terminal)
            {
                // The line is written in several pieces, and the lock keeps those of two workers
                // from mixing. The carriage return makes it overwrite the line before.
                const std::lock_guard<std::mutex> guard(progressLock);
                std::cerr << "\rquovpdf: " << converted + failed << " of " << total << " files" << std::flush;
            }
        }
    };
    std::vector<std::thread> workers;
    // There are never more workers than inputs. The calling thread is one of them, which is why
    // the loop starts at 1: -j 4 with two inputs starts one extra thread.
    const size_t threads = std::min<size_t>(static_cast<size_t>(options.Jobs), total);
    for (size_t i = 1; i < threads; ++i)
        workers.emplace_back(work);
    work();
    // The workers use local variables of this function by reference, so it must not return before
    // they have ended. The counts in the summary are final only after this as well.
    for (std::thread& worker : workers)
        worker.join();
    std::cerr << (terminal ? "\r" : "") << "quovpdf: " << converted << " converted, " << failed << " failed\n";
    return failed > 0 ? 1 : 0;
}
}

int main(int argc, char** argv)
{
    TOptions o;
    const int parsed = ParseArguments(argc, argv, o);
    // A negative result means that the help or the version was shown, which is a success for the
    // shell.
    if (parsed != 0)
        return parsed < 0 ? 0 : parsed;
    // When several modes are given, --render comes before --text, and both come before a
    // conversion.
    if (!o.RenderFile.empty())
        return RenderPages(o);
    if (!o.TextFile.empty())
        return WriteText(o);
    // Must stay ahead of ConvertEach: the first call changes the mask of the whole process for a
    // moment, so no worker may be running yet.
    CreationMask();
    if (o.Each)
        return ConvertEach(o);
    return Convert(o, o.Output);
}
