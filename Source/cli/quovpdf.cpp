// quovpdf: writes PDF documents through the engine's C interface, as any host would.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Quov200A.h"

namespace
{
const char kUsage[] =
    "Usage: quovpdf [options] [INPUT.emf ...] -o OUTPUT.pdf\n"
    "Converts enhanced metafiles into a PDF document, one page per metafile, each page\n"
    "sized by its metafile; without inputs it writes empty pages.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE        the PDF to write; \"-\" writes to standard output\n"
    "  -n, --pages N            number of empty pages without inputs (default 1)\n"
    "  -s, --page-size SIZE     a4, letter, legal, a5 or WIDTHxHEIGHT in points (default a4)\n"
    "  -r, --rotate DEG         page rotation: 0, 90, 180 or 270 (default 0)\n"
    "  -c, --compress MODE      none, runlength, fast or best (Flate levels 1 and 9; default none)\n"
    "  -a, --armour MODE        none, ascii85 or hex (default none)\n"
    "  -d, --draw-options N     drawing option word (integer property 26), decimal or 0x hex\n"
    "  -l, --links              text starting with http:// becomes a link to that address\n"
    "      --page-mode MODE     none, outlines, thumbs or fullscreen (default none)\n"
    "      --title TEXT         /Title\n"
    "      --author TEXT        /Author\n"
    "      --subject TEXT       /Subject\n"
    "      --keywords TEXT      /Keywords\n"
    "      --producer TEXT      /Producer\n"
    "      --created DATE       /CreationDate, written as given (for example D:20240517134530)\n"
    "      --modified DATE      /ModDate, written as given\n"
    "      --info KEY=VALUE     a further information entry (repeatable)\n"
    "      --info-file FILE     information entries from a file of KEY=VALUE lines; the keys\n"
    "                           Title, Author, Subject, Keywords, Producer, CreationDate and\n"
    "                           ModDate set those entries, any other key adds an entry\n"
    "      --no-info            write no information dictionary entries\n"
    "      --encrypt            encrypt the document (RC4); implied by the options below\n"
    "      --user-password-file FILE   the password that opens the document: the first line of FILE\n"
    "      --owner-password-file FILE  the password that grants every right: the first line of FILE\n"
    "      --user-password PW   the same given directly (other users of the machine can see it)\n"
    "      --owner-password PW\n"
    "      --key-length BITS    40 or 128 (default 40)\n"
    "      --allow LIST         what readers may do, comma-separated: print, print-low, change,\n"
    "                           copy, annotate or all (default: nothing)\n"
    "  -h, --help               show this text\n";

struct TOptions
{
    std::string Output;
    int Pages = 1;
    int Width = 595;
    int Height = 842;
    int Rotate = 0;
    int Compression = 0;
    int Armour = 0;
    int PageMode = 0;
    int SecurityFlags = 0;                              // integer property 7
    int KeyLength = 0;                                  // integer property 15
    std::string OwnerPassword;
    std::string UserPassword;
    std::vector<std::pair<int, std::string>> Texts;     // string property id, value
    std::string OtherInfo;
    std::vector<std::string> Inputs;                    // metafiles, one page each
    int DrawOptions = 0;
    bool Links = false;                                 // integer property 27
};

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
    return x != std::string::npos && ParseInt(text.substr(0, x), o.Width) && ParseInt(text.substr(x + 1), o.Height) &&
           o.Width > 0 && o.Height > 0 && o.Width <= 14400 && o.Height <= 14400;
}

// A 16-bit word in decimal or with a 0x prefix in hexadecimal.
bool ParseOptionWord(const std::string& text, int& value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        if (text.size() > 6)
            return false;
        value = 0;
        for (size_t i = 2; i < text.size(); ++i)
        {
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

int Choice(const std::string& text, const std::vector<std::pair<const char*, int>>& choices)
{
    for (const auto& c : choices)
        if (text == c.first)
            return c.second;
    return -1;
}

void AddInfoLine(const std::string& line, TOptions& o)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    const int id = Choice(key, {{"Author", 1}, {"CreationDate", 2}, {"ModDate", 3}, {"Producer", 4},
                                {"Title", 5}, {"Subject", 6}, {"Keywords", 7}});
    if (id > 0)
        o.Texts.emplace_back(id, value);
    else
    {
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
    while (pos <= text.size())
    {
        size_t end = text.find(',', pos);
        if (end == std::string::npos)
            end = text.size();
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
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return true;
}

// Returns 0 to go on, otherwise the exit code.
int ParseArguments(int argc, char** argv, TOptions& o)
{
    bool noInfo = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help")
        {
            std::cout << kUsage;
            return -1;
        }
        if (arg == "--no-info")
        {
            noInfo = true;
            continue;
        }
        if (arg == "-l" || arg == "--links")
        {
            o.Links = true;
            continue;
        }
        if (arg == "--encrypt")
        {
            o.SecurityFlags |= 0x01;
            continue;
        }
        if (arg.size() > 1 && arg[0] != '-')
        {
            o.Inputs.push_back(arg);
            continue;
        }
        if (i + 1 >= argc)
        {
            std::cerr << "quovpdf: " << arg << " needs a value (see --help)\n";
            return 2;
        }
        const std::string value = argv[++i];
        bool ok = true;
        if (arg == "-o" || arg == "--output")
            o.Output = value;
        else if (arg == "-n" || arg == "--pages")
            ok = ParseInt(value, o.Pages) && o.Pages <= 100000;
        else if (arg == "-s" || arg == "--page-size")
            ok = ParseSize(value, o);
        else if (arg == "-r" || arg == "--rotate")
            ok = (o.Rotate = Choice(value, {{"0", 0}, {"90", 90}, {"180", 180}, {"270", 270}})) >= 0;
        else if (arg == "-c" || arg == "--compress")
            ok = (o.Compression = Choice(value, {{"none", 0}, {"runlength", 2}, {"fast", 3}, {"best", 1}})) >= 0;
        else if (arg == "-a" || arg == "--armour")
            ok = (o.Armour = Choice(value, {{"none", 0}, {"ascii85", 1}, {"hex", 2}})) >= 0;
        else if (arg == "-d" || arg == "--draw-options")
            ok = ParseOptionWord(value, o.DrawOptions);
        else if (arg == "--page-mode")
            ok = (o.PageMode = Choice(value, {{"none", 0}, {"outlines", 1}, {"thumbs", 2}, {"fullscreen", 3}})) >= 0;
        else if (arg == "--title")
            o.Texts.emplace_back(5, value);
        else if (arg == "--author")
            o.Texts.emplace_back(1, value);
        else if (arg == "--subject")
            o.Texts.emplace_back(6, value);
        else if (arg == "--keywords")
            o.Texts.emplace_back(7, value);
        else if (arg == "--producer")
            o.Texts.emplace_back(4, value);
        else if (arg == "--created")
            o.Texts.emplace_back(2, value);
        else if (arg == "--modified")
            o.Texts.emplace_back(3, value);
        else if (arg == "--info")
            ok = value.find('=') != std::string::npos && (AddInfoLine(value, o), true);
        else if (arg == "--user-password" || arg == "--owner-password")
        {
            (arg == "--user-password" ? o.UserPassword : o.OwnerPassword) = value;
            o.SecurityFlags |= 0x01;
        }
        else if (arg == "--user-password-file" || arg == "--owner-password-file")
        {
            if (!ReadPasswordFile(value, arg == "--user-password-file" ? o.UserPassword : o.OwnerPassword))
            {
                std::cerr << "quovpdf: cannot read " << value << "\n";
                return 1;
            }
            o.SecurityFlags |= 0x01;
        }
        else if (arg == "--key-length")
        {
            ok = (o.KeyLength = Choice(value, {{"40", 0}, {"128", 1}})) >= 0;
            o.SecurityFlags |= 0x01;
        }
        else if (arg == "--allow")
        {
            const int flags = ParsePermissions(value);
            ok = flags >= 0;
            o.SecurityFlags |= 0x01 | (flags > 0 ? flags : 0);
        }
        else if (arg == "--info-file")
        {
            std::ifstream in(value);
            if (!in)
            {
                std::cerr << "quovpdf: cannot read " << value << "\n";
                return 1;
            }
            std::string line;
            while (std::getline(in, line))
            {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!line.empty() && line[0] != '#')
                    AddInfoLine(line, o);
            }
        }
        else
        {
            std::cerr << "quovpdf: unknown option " << arg << " (see --help)\n";
            return 2;
        }
        if (!ok)
        {
            std::cerr << "quovpdf: invalid value for " << arg << ": " << value << " (see --help)\n";
            return 2;
        }
    }
    if (o.Output.empty())
    {
        std::cerr << "quovpdf: no output file given (-o FILE, see --help)\n";
        return 2;
    }
    if (noInfo)
    {
        o.Texts.clear();
        o.OtherInfo.clear();
    }
    return 0;
}

void ORUPDF_CALL OnMessage(void*, int32_t kind, int32_t value, void* data)
{
    if (kind == 1)
        std::cerr << "quovpdf: message " << value << ": " << static_cast<const char*>(data) << "\n";
}

int Fail(TOruEngineHandle* h)
{
    std::vector<char> text(static_cast<size_t>(ORUPDF_GetLastError(h, nullptr, 0)) + 1);
    ORUPDF_GetLastError(h, text.data(), static_cast<int32_t>(text.size()));
    std::cerr << "quovpdf: " << text.data() << "\n";
    ORUPDF_Finalize(h);
    return 1;
}
}

int main(int argc, char** argv)
{
    TOptions o;
    const int parsed = ParseArguments(argc, argv, o);
    if (parsed != 0)
        return parsed < 0 ? 0 : parsed;

    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, &OnMessage, nullptr);
    if (!h)
        return 1;
    for (const auto& text : o.Texts)
        ORUPDF_SetSProp(h, text.first, text.second.c_str());
    if (!o.OtherInfo.empty())
        ORUPDF_SetSProp(h, 16, o.OtherInfo.c_str());
    ORUPDF_SetIProp(h, 2, o.Compression);
    ORUPDF_SetIProp(h, 1, o.Armour);
    ORUPDF_SetIProp(h, 3, o.PageMode);
    ORUPDF_SetIProp(h, 7, o.SecurityFlags);
    ORUPDF_SetIProp(h, 15, o.KeyLength);
    ORUPDF_SetSProp(h, 10, o.OwnerPassword.c_str());
    ORUPDF_SetSProp(h, 11, o.UserPassword.c_str());
    ORUPDF_SetIProp(h, 26, o.DrawOptions);
    ORUPDF_SetIProp(h, 27, o.Links ? 1 : 0);

    const bool toStdout = o.Output == "-";
    std::string name = toStdout ? std::string() : o.Output;
    if (ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, name.data()) == ORUPDF_ACTION_ERROR)
        return Fail(h);
    // Page sizes in points: 72 host units per inch.
    TOruPageRecord page{};
    page.PageWidth = o.Width;
    page.PageHeight = o.Height;
    page.XRes = 72;
    page.YRes = 72;
    page.Flags = o.Rotate == 270 ? 3 : o.Rotate == 90 ? 1 : o.Rotate;
    page.TextColorOverride = 0x1FFFFFFF;
    ORUPDF_InitializePage(h, 0, &page);
    bool damaged = false;
    for (const std::string& input : o.Inputs)
    {
        // Played while no page is open, a metafile starts and ends a page of its own size.
        const uint32_t metafile = ORUPDF_GetEnhMetaFile(input.c_str());
        if (metafile == 0)
        {
            std::cerr << "quovpdf: " << input << " is not a readable enhanced metafile\n";
            ORUPDF_Finalize(h);
            return 1;
        }
        const int32_t result = ORUPDF_Action(h, 4544, static_cast<int32_t>(metafile), nullptr);
        ORUPDF_DeleteEnhMetaFile(metafile);
        if (result == ORUPDF_ACTION_ERROR)
            return Fail(h);
        if (!damaged && ORUPDF_Action(h, 4555, 0, nullptr) == 1)
        {
            damaged = true;             // the flag stays set for the rest of the document
            std::cerr << "quovpdf: " << input << ": a damaged record ended its playback early\n";
        }
    }
    for (int i = 0; o.Inputs.empty() && i < o.Pages; ++i)
        if (ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr) == ORUPDF_ACTION_ERROR ||
            ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr) == ORUPDF_ACTION_ERROR)
            return Fail(h);
    if (ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr) == ORUPDF_ACTION_ERROR)
        return Fail(h);
    if (toStdout)
    {
        const int32_t size = ORUPDF_Action(h, ORUPDF_COPYOUTPUT, 0, nullptr);
        std::vector<char> bytes(static_cast<size_t>(size));
        ORUPDF_Action(h, ORUPDF_COPYOUTPUT, size, bytes.data());
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }
    ORUPDF_Finalize(h);
    return 0;
}
