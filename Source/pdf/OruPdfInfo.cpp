// Document information: the host's texts and the information dictionary written from them.
#include "pdf/OruPdfInfo.h"

#include "common/OruPdfText.h"
#include "pdf/OruPdfDevice.h"

namespace
{
std::string TrimControls(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<uint8_t>(text[first]) <= 32)
        ++first;
    while (last > first && static_cast<uint8_t>(text[last - 1]) <= 32)
        --last;
    return text.substr(first, last - first);
}

std::string LowerAscii(std::string text)
{
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}
}

std::string TOruPDFInfo::GetAsString()
{
    TOruDeviceInfoBlock& info = Device->FInfoBlock;
    info.Creator = "Quov by Korvane GmbH";
    const auto value = [this](const std::string& text) { return EscapePDFStringValue(EncryptText(text)); };
    std::string body = "/Producer(" + value(info.Producer) + ")\n/Author(" + value(info.Author) + ")\n/Title(" +
                       value(info.Title) + ")\n/Subject(" + value(info.Subject) + ")\n/Keywords(" +
                       value(info.Keywords) + ")\n/CreationDate(" + value(info.Date) + ")\n/ModDate(" +
                       value(info.ModDate) + ")\n/Creator(" + value(info.Creator) + ")";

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
        for (char& ch : key)
            if (static_cast<uint8_t>(ch) < '!')
                ch = '_';
        body += "\n/" + key + "(" + value(line.substr(eq + 1)) + ")";
    }
    return body;
}
