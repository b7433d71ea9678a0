// Small PDF files built from object texts, for the merge-file tests.
#pragma once

#include <string>
#include <vector>

// Objects are given as their text between "N 0 obj" and "endobj"; the builder computes the
// offsets, the cross-reference table, the trailer's /Size and startxref, so a test can
// break exactly one of them afterwards.
class TOruTestPdf
{
public:
    TOruTestPdf& Object(int number, const std::string& body);
    // A stream object: dictionary entries without "<<", ">>" and /Length, and the data as stored.
    TOruTestPdf& Stream(int number, const std::string& entries, const std::string& data);
    TOruTestPdf& Trailer(const std::string& entries);      // besides /Size, e.g. "/Root 1 0 R"

    // A complete file: header, objects, one cross-reference section, trailer.
    std::string Bytes() const;
    // base followed by this builder's objects as an incremental update: a section with one
    // subsection per object and /Prev pointing at the base's last section.
    std::string AppendedTo(const std::string& base) const;

private:
    std::string Body(int number) const;
    std::string Section(const std::string& before, const std::string& prevEntry) const;

    struct TObject
    {
        int Number;
        std::string Text;
    };
    std::vector<TObject> FObjects;
    std::string FTrailer;
};

// data compressed with zlib, as /FlateDecode stream data.
std::string Deflated(const std::string& data);

// A document of one page per text, each drawing its text in Helvetica at 12 points, on
// pages of width x height points. Page 1 is object 3, its content object 4, and so on.
std::string TextPdf(const std::vector<std::string>& texts, int width = 612, int height = 792);
