// Whether a PDF file can be continued as it is: classic cross-reference tables that
// point at their objects.
#pragma once

#include <cstdint>
#include <string_view>

struct TOruClassicXref
{
    bool Plain = false;                 // every section classic, every offset at its object
    int64_t LastSection = 0;            // offset of the newest section ("startxref")
    int32_t Size = 0;                   // one above the highest object number in use
};

// Follows startxref and the /Prev chain. A cross-reference stream, a hybrid file (/XRefStm),
// an entry whose offset does not hold "N G obj", an in-use generation other than 0, or a
// chain longer than a few hundred sections make the file not plain.
TOruClassicXref CheckClassicXref(std::string_view bytes);
