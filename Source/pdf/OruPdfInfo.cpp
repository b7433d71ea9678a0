// Document information: the host's texts and the information dictionary written from them.
#include "pdf/OruPdfInfo.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/OruPdfText.h"
#include "common/OruText.h"
#include "pdf/OruPdfDevice.h"

namespace
{
// A key becomes a PDF name: blanks and control bytes turn into "_", and bytes that
// would end or break the name (delimiters, "#", bytes above 126) are written as #xx.
std::string InfoKeyName(const std::string& key)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    for (const char ch : key)
    {
        const uint8_t b = static_cast<uint8_t>(ch);
        if (b < '!')
            name += '_';
        else if (b > '~' || std::string_view("()<>[]{}/%#").find(ch) != std::string_view::npos)
        {
            name += '#';
            name += hex[b >> 4];
            name += hex[b & 15];
        }
        else
            name += ch;
    }
    return name;
}
}

std::string TOruPDFInfo::GetAsString()
{
    TOruDeviceInfoBlock& info = Device->FInfoBlock;
    info.Creator = "Quov by Korvane GmbH";
    const auto value = [this](const std::string& text) { return EscapePDFStringValue(EncryptText(text)); };
    // Each key once: a further entry with the name of an earlier one replaces its value.
    std::vector<std::pair<std::string, std::string>> entries = {
        {"Producer", info.Producer}, {"Author", info.Author},         {"Title", info.Title},
        {"Subject", info.Subject},   {"Keywords", info.Keywords},     {"CreationDate", info.Date},
        {"ModDate", info.ModDate},   {"Creator", info.Creator}};

    // Further entries: one per line, a line ending at CR, LF or CR LF.
    const std::string& other = info.OtherInfoTexts;
    size_t pos = 0;
    while (pos < other.size())
    {
        size_t end = other.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = other.size();
        const std::string line = other.substr(pos, end - pos);
        pos = end + 1;
        if (end + 1 < other.size() && other[end] == '\r' && other[end + 1] == '\n')
            ++pos;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = TrimControls(line.substr(0, eq));
        const std::string lower = LowerAscii(key);
        if (key.empty() || lower == "creator" || lower == "producer")
            continue;
        const std::string name = InfoKeyName(key);
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
        if (same != entries.end())
            same->second = line.substr(eq + 1);
        else
            entries.emplace_back(name, line.substr(eq + 1));
    }
    std::string body;
    for (const auto& [name, text] : entries)
        body += (body.empty() ? "/" : "\n/") + name + "(" + value(text) + ")";
    return body;
}
