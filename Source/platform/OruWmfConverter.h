// Converts a Windows metafile (WMF, placeable or plain) into an enhanced metafile in memory,
// the platform service the engine uses where Windows would convert the metafile itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TOruCodePages;

/// The outcome of one conversion.
struct TOruWmfConversion
{
    std::string Emf;                    ///< the enhanced metafile; empty when the bytes are no Windows metafile
    bool Placeable = false;             ///< the file starts with a placeable header
    bool PlaceableChecksumOk = false;   ///< and its checksum matches (a mismatch is tolerated)
    bool Embedded = false;              ///< Emf is the enhanced metafile the file carries in its comments
    bool Damaged = false;               ///< a record ran past the data; the records before it were converted
};

/// Whether the bytes start with a placeable header or a standard Windows-metafile header.
bool OruLooksLikeWmf(std::string_view bytes);

/// The picture keeps its own size: the placeable header's box at its units per inch, else
/// the first window extent at 96 dpi, else the extent of the drawing at 96 dpi.
/// Text is converted to UTF-16 in the code page of each font's character set.
TOruWmfConversion OruConvertWmf(std::string_view wmf, TOruCodePages& codePages);
