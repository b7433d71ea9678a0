// The settings a host gives through the property setters. Only the setters
// (api/OruProperties.cpp) write them; the engine reads them where they take effect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TOruHostSettings
{
    // Integer properties.
    uint8_t AsciiArmour = 0;            // 1: 1 ASCII85, 2 ASCIIHex
    uint8_t Compression = 0;            // 2, 5 and 13: ORUPDF_COMPRESS_ values
    uint8_t PageMode = 0;               // 3
    uint8_t FontEmbedding = 0;          // 4
    bool NoJpegPassThrough = false;     // 6
    uint8_t SecurityFlags = 0;          // 7
    int32_t MergeMode = 0;              // 8
    int32_t ReadOnly = 0;               // 9
    bool ThumbnailMono = false;         // 11
    bool JpegCompression = false;       // 12, with the quality
    int32_t JpegQuality = 25;
    uint8_t OpenAction = 0;             // 14
    uint8_t KeyLength = 0;              // 15: 0 40-bit keys, 1 128-bit keys
    bool ReportFontEmbedding = false;   // 21
    bool Thumbnails = false;            // 25
    uint16_t DrawOptions = 0;           // 26: TOruDrawOption bits
    uint8_t AutoLinks = 0;              // 27

    // String properties.
    std::vector<std::string> NeverEmbedFonts;   // 9
    std::string OwnerPassword;                  // 10
    std::string UserPassword;                   // 11
    std::string MergeFile;                      // 12
    std::vector<std::string> EmbedOnlyFonts;    // 13
    std::string ReservedTextA;                  // 14
    std::string ReservedTextB;                  // 15
    std::string MergePassword;                  // 20
};
