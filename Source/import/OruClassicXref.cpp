// Whether a PDF file can be continued as it is.
#include "import/OruClassicXref.h"

#include <algorithm>
#include <set>

namespace
{
constexpr int kMaxSections = 256;

bool IsBlank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void SkipBlanks(std::string_view s, size_t& at)
{
    while (at < s.size() && IsBlank(s[at]))
        ++at;
}

// A decimal number of at most 18 digits at `at`; false when there is none.
bool ReadNumber(std::string_view s, size_t& at, int64_t& value)
{
    const size_t start = at;
    value = 0;
    while (at < s.size() && IsDigit(s[at]) && at - start < 18)
        value = value * 10 + (s[at++] - '0');
    return at > start && (at >= s.size() || !IsDigit(s[at]));
}

// Whether "number 0 obj" starts at offset.
bool ObjectAt(std::string_view s, int64_t offset, int64_t number)
{
    if (offset <= 0 || static_cast<uint64_t>(offset) >= s.size())
        return false;
    size_t at = static_cast<size_t>(offset);
    int64_t found = 0, generation = 0;
    if (!ReadNumber(s, at, found) || found != number)
        return false;
    SkipBlanks(s, at);
    if (!ReadNumber(s, at, generation) || generation != 0)
        return false;
    SkipBlanks(s, at);
    return s.substr(at, 3) == "obj";
}

// The integer after key in a trailer dictionary text, or -1.
int64_t TrailerNumber(std::string_view trailer, std::string_view key)
{
    for (size_t at = trailer.find(key); at != std::string_view::npos; at = trailer.find(key, at + 1))
    {
        size_t p = at + key.size();
        if (p < trailer.size() && !IsBlank(trailer[p]))
            continue;                               // a longer key, such as /Prevx
        SkipBlanks(trailer, p);
        int64_t value = 0;
        if (ReadNumber(trailer, p, value))
            return value;
    }
    return -1;
}

// Reads one section at offset: checks its entries and gives its trailer text.
bool ReadSection(std::string_view s, int64_t offset, std::set<int64_t>& seen, int64_t& highest,
                 std::string_view& trailer)
{
    if (offset <= 0 || static_cast<uint64_t>(offset) >= s.size())
        return false;
    size_t at = static_cast<size_t>(offset);
    if (s.substr(at, 4) != "xref")
        return false;
    at += 4;
    for (;;)
    {
        SkipBlanks(s, at);
        if (s.substr(at, 7) == "trailer")
            break;
        int64_t first = 0, count = 0;
        if (!ReadNumber(s, at, first))
            return false;
        SkipBlanks(s, at);
        if (!ReadNumber(s, at, count))
            return false;
        // Entries are 20 bytes each; the line end after the count may be one or two bytes.
        while (at < s.size() && (s[at] == ' ' || s[at] == '\r' || s[at] == '\n'))
            ++at;
        if (count > static_cast<int64_t>((s.size() - std::min(at, s.size())) / 20))
            return false;
        for (int64_t k = 0; k < count; ++k, at += 20)
        {
            const std::string_view entry = s.substr(at, 20);
            size_t p = 0;
            int64_t entryOffset = 0, generation = 0;
            if (!ReadNumber(entry, p, entryOffset) || p != 10 || entry[10] != ' ')
                return false;
            p = 11;
            if (!ReadNumber(entry, p, generation) || p != 16 || entry[16] != ' ')
                return false;
            const int64_t number = first + k;
            // The newest section that lists an object decides; older entries are not checked.
            if (!seen.insert(number).second || entry[17] != 'n')
                continue;
            if (generation != 0 || !ObjectAt(s, entryOffset, number))
                return false;
            highest = std::max(highest, number);
        }
    }
    at += 7;
    const size_t end = s.find(">>", at);
    if (end == std::string_view::npos)
        return false;
    trailer = s.substr(at, end - at);
    return true;
}
}

TOruClassicXref CheckClassicXref(std::string_view bytes)
{
    TOruClassicXref result;
    const size_t tail = bytes.size() > 1024 ? bytes.size() - 1024 : 0;
    const size_t keyword = bytes.rfind("startxref");
    if (keyword == std::string_view::npos || keyword < tail)
        return result;
    size_t at = keyword + 9;
    SkipBlanks(bytes, at);
    if (!ReadNumber(bytes, at, result.LastSection))
        return result;

    std::set<int64_t> seen, visited;
    int64_t highest = 0, size = 0;
    int64_t offset = result.LastSection;
    for (int section = 0; section < kMaxSections; ++section)
    {
        std::string_view trailer;
        if (!visited.insert(offset).second || !ReadSection(bytes, offset, seen, highest, trailer))
            return result;
        // Hybrid files keep part of their objects in a stream the table does not list.
        if (trailer.find("/XRefStm") != std::string_view::npos)
            return result;
        if (section == 0)
            size = TrailerNumber(trailer, "/Size");
        offset = TrailerNumber(trailer, "/Prev");
        if (offset < 0)
        {
            const int64_t top = std::max(size, highest + 1);
            if (top > INT32_MAX / 2)
                return result;
            result.Size = static_cast<int32_t>(top);
            result.Plain = true;
            return result;
        }
    }
    return result;
}
