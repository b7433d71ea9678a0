// Copies objects of a merge file into the document being written.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "import/OruPdfSource.h"

class TOruPDFDevice;

// Writes objects of a source into the device's output. With new numbers (page import)
// every object reached through a reference is copied once, under a number of the new
// document; with the source's own numbers (continuing a file) references stay as they
// are and only the objects asked for are rewritten. Strings and stream data are
// encrypted with the output's key when the output is encrypted.
class TOruObjectCopier
{
public:
    TOruObjectCopier(TOruPDFDevice& device, const TOruPdfSource& source, bool renumber);

    // A reference to the copy of value: an object of the source is copied under its new
    // number, a direct value becomes an object of its own. Nothing is written yet.
    std::string Reference(const TOruPdfObject& value);
    // Writes every object referenced so far. An object that cannot be read is written as
    // null so that no reference dangles, and the first such failure is raised afterwards.
    void WritePending();
    // The dictionary of an object of the source, to be written again under its own number,
    // with the given entries ("/Key", value text) put in or replaced.
    std::string ReplacedText(const TOruPdfObject& object,
                             const std::vector<std::pair<std::string, std::string>>& entries);
    // The text of a value as an entry of the object numbered owner: a reference for an
    // object, the value itself otherwise.
    std::string EntryText(const TOruPdfObject& value, int32_t owner);
    // Writes "N 0 obj", text and "endobj" with its cross-reference entry.
    void WriteObjectText(int32_t number, const std::string& text);

private:
    // The text of a value inside the object numbered owner; depth bounds nesting.
    std::string ValueText(const QPDFObjectHandle& value, int32_t owner, int depth);
    std::string ReferenceText(const QPDFObjectHandle& value);
    std::string DictionaryEntries(const QPDFObjectHandle& dict, int32_t owner, int depth,
                                  const std::vector<std::string>& skipped);
    int32_t ReserveNumber();
    void WriteCopy(const QPDFObjectHandle& value, int32_t number);
    void WriteStreamCopy(QPDFObjectHandle stream, int32_t number);
    void WriteNull(int32_t number);

    TOruPDFDevice& FDevice;
    const TOruPdfSource& FSource;
    bool FRenumber;
    std::map<std::pair<int, int>, int32_t> FNumbers;        // source object, generation -> new number
    std::deque<std::pair<TOruPdfObject, int32_t>> FPending; // to write, with their new numbers
};
