// Glyph names to Unicode: the Latin names fonts use most, the names of the engine's own
// character set encodings, and the uniXXXX and uXXXX forms.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "fonts/OruEncodings.h"
#include "platform/OruCodePages.h"
#include "render/QuovPdfFont.h"
#include "render/QuovContentLexer.h"

namespace
{
// An entry of the table below, which is searched by halving. A new entry must go in its place by
// byte value, where capitals sort before small letters: "Zcaron" comes before "a".
struct TNamedChar
{
    const char* Name;
    // Must not be 0, because QuovGlyphNameToUnicode returns 0 for an unknown name.
    char32_t Code;
};

// Names whose character does not follow from the engine's encodings, sorted by name.
const TNamedChar kNames[] = {
    {"A", 0x41}, {"AE", 0xC6}, {"Aacute", 0xC1}, {"Acircumflex", 0xC2}, {"Adieresis", 0xC4},
    {"Agrave", 0xC0}, {"Aring", 0xC5}, {"Atilde", 0xC3}, {"B", 0x42}, {"C", 0x43}, {"Ccedilla", 0xC7},
    {"D", 0x44}, {"Delta", 0x2206}, {"E", 0x45}, {"Eacute", 0xC9}, {"Ecircumflex", 0xCA},
    {"Edieresis", 0xCB}, {"Egrave", 0xC8}, {"Eth", 0xD0}, {"Euro", 0x20AC}, {"F", 0x46}, {"G", 0x47},
    {"H", 0x48}, {"I", 0x49}, {"Iacute", 0xCD}, {"Icircumflex", 0xCE}, {"Idieresis", 0xCF},
    {"Igrave", 0xCC}, {"J", 0x4A}, {"K", 0x4B}, {"L", 0x4C}, {"Lslash", 0x141}, {"M", 0x4D}, {"N", 0x4E},
    {"Ntilde", 0xD1}, {"O", 0x4F}, {"OE", 0x152}, {"Oacute", 0xD3}, {"Ocircumflex", 0xD4},
    {"Odieresis", 0xD6}, {"Ograve", 0xD2}, {"Omega", 0x2126}, {"Oslash", 0xD8}, {"Otilde", 0xD5},
    {"P", 0x50}, {"Q", 0x51}, {"R", 0x52}, {"S", 0x53}, {"Scaron", 0x160}, {"T", 0x54}, {"Thorn", 0xDE},
    {"U", 0x55}, {"Uacute", 0xDA}, {"Ucircumflex", 0xDB}, {"Udieresis", 0xDC}, {"Ugrave", 0xD9},
    {"V", 0x56}, {"W", 0x57}, {"X", 0x58}, {"Y", 0x59}, {"Yacute", 0xDD}, {"Ydieresis", 0x178},
    {"Z", 0x5A}, {"Zcaron", 0x17D}, {"a", 0x61}, {"aacute", 0xE1}, {"acircumflex", 0xE2},
    {"acute", 0xB4}, {"adieresis", 0xE4}, {"ae", 0xE6}, {"agrave", 0xE0}, {"ampersand", 0x26},
    {"aring", 0xE5}, {"asciicircum", 0x5E}, {"asciitilde", 0x7E}, {"asterisk", 0x2A}, {"at", 0x40},
    {"atilde", 0xE3}, {"b", 0x62}, {"backslash", 0x5C}, {"bar", 0x7C}, {"braceleft", 0x7B},
    {"braceright", 0x7D}, {"bracketleft", 0x5B}, {"bracketright", 0x5D}, {"breve", 0x2D8},
    {"brokenbar", 0xA6}, {"bullet", 0x2022}, {"c", 0x63}, {"caron", 0x2C7}, {"ccedilla", 0xE7},
    {"cedilla", 0xB8}, {"cent", 0xA2}, {"circumflex", 0x2C6}, {"colon", 0x3A}, {"comma", 0x2C},
    {"copyright", 0xA9}, {"currency", 0xA4}, {"d", 0x64}, {"dagger", 0x2020}, {"daggerdbl", 0x2021},
    {"degree", 0xB0}, {"dieresis", 0xA8}, {"divide", 0xF7}, {"dollar", 0x24}, {"dotaccent", 0x2D9},
    {"dotlessi", 0x131}, {"e", 0x65}, {"eacute", 0xE9}, {"ecircumflex", 0xEA}, {"edieresis", 0xEB},
    {"egrave", 0xE8}, {"eight", 0x38}, {"ellipsis", 0x2026}, {"emdash", 0x2014}, {"endash", 0x2013},
    {"equal", 0x3D}, {"eth", 0xF0}, {"exclam", 0x21}, {"exclamdown", 0xA1}, {"f", 0x66}, {"ff", 0xFB00},
    {"ffi", 0xFB03}, {"ffl", 0xFB04}, {"fi", 0xFB01}, {"five", 0x35}, {"fl", 0xFB02}, {"florin", 0x192},
    {"four", 0x34}, {"fraction", 0x2044}, {"g", 0x67}, {"germandbls", 0xDF}, {"grave", 0x60},
    {"greater", 0x3E}, {"guillemotleft", 0xAB}, {"guillemotright", 0xBB}, {"guilsinglleft", 0x2039},
    {"guilsinglright", 0x203A}, {"h", 0x68}, {"hungarumlaut", 0x2DD}, {"hyphen", 0x2D}, {"i", 0x69},
    {"iacute", 0xED}, {"icircumflex", 0xEE}, {"idieresis", 0xEF}, {"igrave", 0xEC}, {"j", 0x6A},
    {"k", 0x6B}, {"l", 0x6C}, {"less", 0x3C}, {"logicalnot", 0xAC}, {"lslash", 0x142}, {"m", 0x6D},
    {"macron", 0xAF}, {"minus", 0x2212}, {"mu", 0xB5}, {"multiply", 0xD7}, {"n", 0x6E},
    {"nbspace", 0xA0}, {"nine", 0x39}, {"ntilde", 0xF1}, {"numbersign", 0x23}, {"o", 0x6F},
    {"oacute", 0xF3}, {"ocircumflex", 0xF4}, {"odieresis", 0xF6}, {"oe", 0x153}, {"ogonek", 0x2DB},
    {"ograve", 0xF2}, {"one", 0x31}, {"onehalf", 0xBD}, {"onequarter", 0xBC}, {"onesuperior", 0xB9},
    {"ordfeminine", 0xAA}, {"ordmasculine", 0xBA}, {"oslash", 0xF8}, {"otilde", 0xF5}, {"p", 0x70},
    {"paragraph", 0xB6}, {"parenleft", 0x28}, {"parenright", 0x29}, {"percent", 0x25},
    {"period", 0x2E}, {"periodcentered", 0xB7}, {"perthousand", 0x2030}, {"plus", 0x2B},
    {"plusminus", 0xB1}, {"q", 0x71}, {"question", 0x3F}, {"questiondown", 0xBF}, {"quotedbl", 0x22},
    {"quotedblbase", 0x201E}, {"quotedblleft", 0x201C}, {"quotedblright", 0x201D},
    {"quoteleft", 0x2018}, {"quoteright", 0x2019}, {"quotesinglbase", 0x201A}, {"quotesingle", 0x27},
    {"r", 0x72}, {"registered", 0xAE}, {"ring", 0x2DA}, {"s", 0x73}, {"scaron", 0x161}, {"section", 0xA7},
    {"semicolon", 0x3B}, {"seven", 0x37}, {"sfthyphen", 0xAD}, {"six", 0x36}, {"slash", 0x2F},
    {"space", 0x20}, {"sterling", 0xA3}, {"t", 0x74}, {"thorn", 0xFE}, {"three", 0x33},
    {"threequarters", 0xBE}, {"threesuperior", 0xB3}, {"tilde", 0x2DC}, {"trademark", 0x2122},
    {"two", 0x32}, {"twosuperior", 0xB2}, {"u", 0x75}, {"uacute", 0xFA}, {"ucircumflex", 0xFB},
    {"udieresis", 0xFC}, {"ugrave", 0xF9}, {"underscore", 0x5F}, {"v", 0x76}, {"w", 0x77}, {"x", 0x78},
    {"y", 0x79}, {"yacute", 0xFD}, {"ydieresis", 0xFF}, {"yen", 0xA5}, {"z", 0x7A}, {"zcaron", 0x17E},
    {"zero", 0x30},
};

// The Windows code page of each character set whose encoding the engine writes with names.
const struct
{
    // Selects the encoding text, while CodePage is used to turn that encoding's byte values into
    // characters. The order of the entries counts: when two charsets use the same name, the
    // earlier one decides its character.
    int32_t Charset;
    uint32_t CodePage;
} kEncodedCharsets[] = {{238, 1250}, {204, 1251}, {161, 1253}, {162, 1254}, {177, 1255}, {178, 1256}, {186, 1257}};

// The name at each code of the engine's own encodings stands for that code in the
// charset's code page; reading them back gives the engine's names their characters.
std::map<std::string, char32_t, std::less<>> NamesOfEngineEncodings()
{
    // The std::less<> comparator lets find take a string_view without building a std::string for
    // each lookup.
    std::map<std::string, char32_t, std::less<>> names;
    const std::unique_ptr<TOruCodePages> codePages = OruCreateLinuxCodePages();
    for (const auto& charset : kEncodedCharsets)
    {
        // The encoding is written in PDF syntax, numbers and names in an array, so the content
        // lexer can read it.
        TQuovContentLexer lexer(OruEncodingText(charset.Charset));
        TQuovToken token;
        // Names before the first number have no code, and -1 keeps them out. A number sets the
        // code and each name after it takes the next one: 65 /x /y 80 /z puts x at 65, y at 66 and
        // z at 80.
        int32_t code = -1;
        for (lexer.Next(token); token.Kind != tkEnd; lexer.Next(token))
        {
            if (token.Kind == tkNumber)
                code = static_cast<int32_t>(token.Number);
            else if (token.Kind == tkArrayEnd)
                break;
            else if (token.Kind == tkName && code >= 0 && code < 256)
            {
                std::u16string text;
                // The code moves on here, before the conversion is known to work, so a byte
                // without a character does not shift the names after it.
                const std::string byte(1, static_cast<char>(code++));
                // Only a result of a single UTF-16 unit is taken, since text[0] has to be the
                // whole character.
                if (codePages->ToUnicode(charset.CodePage, byte, text) && text.size() == 1)
                    names.emplace(std::string(token.Text), text[0]);
            }
        }
    }
    return names;
}

// uniXXXX (four hex digits) and uXXXX to uXXXXXX.
char32_t HexFormToUnicode(std::string_view name)
{
    // Seven characters starting with "uni" take the first branch: "uni0041" gives the digits 0041
    // and so 0x41. "u1F600" takes the second. Longer names, such as "uni" with eight digits for
    // two characters, give 0.
    std::string_view digits;
    if (name.size() == 7 && name.substr(0, 3) == "uni")
        digits = name.substr(3);
    else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u')
        digits = name.substr(1);
    else
        return 0;
    // At most six digits get this far, so the value stays within 0xFFFFFF and cannot overflow.
    char32_t value = 0;
    for (const char c : digits)
    {
        int v = -1;
        // Only capital hex digits count. Ordinary names that begin with u and have a fitting
        // length, such as "uacute", therefore drop out at a small letter.
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return 0;
        value = value * 16 + static_cast<char32_t>(v);
    }
    // Six digits can go beyond the last Unicode code point; such a value gives 0, which the caller
    // takes as no match.
    return value <= 0x10FFFF ? value : 0;
}
}

// Looks in three places, the cheapest first: the fixed table, the hex forms, then the names of the
// engine's encodings. The first hit wins, so the table overrides the encodings for a name found in
// both. Returns 0 when none knows the name.
char32_t QuovGlyphNameToUnicode(std::string_view name)
{
    // Suffixes such as ".sc" or ".alt" name variants of the same character.
    const size_t dot = name.find('.');
    // A dot in first place is no suffix, so ".notdef" stays whole and does not turn into an empty
    // name. "a.sc" becomes "a", and with several dots the name is cut at the first.
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    const auto* end = std::end(kNames);
    // Finds the first entry that is not less than the name. That can be a different name or the
    // end of the table, hence the comparison that follows.
    const auto* it = std::lower_bound(std::begin(kNames), end, name,
                                      [](const TNamedChar& entry, std::string_view key) { return key > entry.Name; });
    if (it != end && name == it->Name)
        return it->Code;
    // A hex form that gives 0, "u0000" included, counts as not found, and the search goes on.
    if (const char32_t hex = HexFormToUnicode(name))
        return hex;
    // Built once, when the first name gets past the table and the hex forms. Documents that use
    // only common names never pay for reading the encodings, and C++ makes other threads wait
    // while the map is being built.
    static const auto engineNames = NamesOfEngineEncodings();
    const auto found = engineNames.find(name);
    return found == engineNames.end() ? 0 : found->second;
}
