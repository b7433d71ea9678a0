// Small PDF files built from object texts, for the merge-file tests.
#include "OruTestPdf.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace
{
// Writes numbered object texts as a PDF and notes each byte offset on the way, so that the
// cross-reference data fits the file. Section does the work for both outputs: Bytes hands it a
// fresh header, AppendedTo an existing file and a /Prev entry, and an empty prevEntry is what
// selects the full table. Objects are written in the order they were added.
std::string Padded(size_t offset)
{
    char line[32];
    // A cross-reference entry must be exactly 20 bytes, line end included, since readers index
    // into the table: offset 15 gives "0000000015 00000 n" and CR LF.
    std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", offset);
    return line;
}

size_t LastStartXref(const std::string& bytes)
{
    // The last startxref belongs to the newest section. 9 is the keyword's length, and stoul skips
    // the line break after it.
    const size_t at = bytes.rfind("startxref");
    return at == std::string::npos ? 0 : std::stoul(bytes.substr(at + 9));
}

int LastSize(const std::string& bytes)
{
    // Searches the whole text backwards, so the base should have no "/Size" after its last
    // trailer's own.
    const size_t at = bytes.rfind("/Size");
    return at == std::string::npos ? 0 : std::stoi(bytes.substr(at + 5));
}
}

TOruTestPdf& TOruTestPdf::Object(int number, const std::string& body)
{
    FObjects.push_back({number, body});
    return *this;
}

TOruTestPdf& TOruTestPdf::Stream(int number, const std::string& entries, const std::string& data)
{
    // /Length counts the data alone; the newline before endstream lies outside it, so "abc" gives
    // 3.
    return Object(number, "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                              "\nendstream");
}

TOruTestPdf& TOruTestPdf::Trailer(const std::string& entries)
{
    FTrailer = entries;
    return *this;
}

std::string TOruTestPdf::Body(int number) const
{
    for (const TObject& object : FObjects)
        if (object.Number == number)
            return object.Text;
    return std::string();
}

std::string TOruTestPdf::Section(const std::string& before, const std::string& prevEntry) const
{
    // An update must not declare fewer objects than its base, so the base's /Size is a lower
    // bound.
    const int baseSize = prevEntry.empty() ? 0 : LastSize(before);
    std::string out = before;
    std::vector<std::pair<int, size_t>> offsets;
    int highest = 0;
    for (const TObject& object : FObjects)
    {
        // Taken before the object is written, and out already holds the earlier file, so offsets
        // count from the start of the whole file.
        offsets.emplace_back(object.Number, out.size());
        out += std::to_string(object.Number) + " 0 obj\n" + object.Text + "\nendobj\n";
        highest = std::max(highest, object.Number);
    }
    // Objects may be added in any order, but the walk below and the subsections need ascending
    // numbers.
    std::sort(offsets.begin(), offsets.end());
    const size_t xref = out.size();
    out += "xref\n";
    if (prevEntry.empty())
    {
        // One subsection from object 0; numbers not given are free.
        out += "0 " + std::to_string(highest + 1) + "\n0000000000 65535 f\r\n";
        // Walks the numbers and the sorted offsets together. With objects 1 and 3 the subsection
        // is "0 4" and entry 2 is written as free. If a number was added twice, the entry points
        // to the first one written.
        size_t next = 0;
        for (int n = 1; n <= highest; ++n)
        {
            while (next < offsets.size() && offsets[next].first < n)
                ++next;
            out += next < offsets.size() && offsets[next].first == n ? Padded(offsets[next].second)
                                                                     : std::string("0000000000 00000 f\r\n");
        }
    }
    else
        for (const auto& entry : offsets)
            out += std::to_string(entry.first) + " 1\n" + Padded(entry.second);
 // /Size is one more than the highest number: object 5 added to a base of /Size 8 gives max(6, 8)
 // = 8.
 out += "trailer\n<< /Size " + std::to_string(std::max(highest + 1, baseSize)) + " " + FTrailer + prevEntry + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string TOruTestPdf::Bytes() const
{
    // The comment line of bytes above 127 marks the file as binary for tools that would otherwise
    // treat it as text.
    return Section("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", "");
}

std::string TOruTestPdf::AppendedTo(const std::string& base) const
{
    // The leading space separates /Prev from the caller's trailer entries. The first object
    // follows the base directly, so the base should end with a line break, as the output of Bytes
    // does.
    return Section(base, " /Prev " + std::to_string(LastStartXref(base)));
}

std::string TextPdf(const std::vector<std::string>& texts, int width, int height)
{
    TOruTestPdf pdf;
    std::string kids;
    int number = 3;
    // Each text takes two numbers from 3 on, and the font comes after them: two texts give pages 3
    // and 5, contents 4 and 6, font 7.
    const int font = 3 + 2 * static_cast<int>(texts.size());
    for (const std::string& text : texts)
    {
        kids += std::to_string(number) + " 0 R ";
        pdf.Object(number, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(number + 1) + " 0 R >>");
        // The text goes into the string literal as it is, so the caller must escape backslashes
        // and unbalanced parentheses.
        pdf.Stream(number + 1, "", "BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET");
        number += 2;
    }
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // MediaBox and Resources sit on the page tree node, and the pages inherit them.
    pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(texts.size()) +
                      " /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
                      "] /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> >>");
    pdf.Object(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.Trailer("/Root 1 0 R");
    return pdf.Bytes();
}

std::string Deflated(const std::string& data)
{
    // compressBound gives the worst-case size, so the buffer is large enough. compress2 then sets
    // size to the bytes really written, which the resize keeps.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}
