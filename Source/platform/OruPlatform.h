// The services the engine takes from its platform, handed to the device by the engine handle.
#pragma once

class TOruFontServices;
class TOruCodePages;
class TOruBidi;
class TOruClock;
class TOruIds;
class TOruShaper;

/// The platform services one engine handle uses. The handle owns them (or
/// borrows the process-wide Linux set); devices keep a reference.
struct TOruPlatform
{
    TOruFontServices& Fonts;    ///< realised fonts: metrics, widths, font bytes
    TOruCodePages& CodePages;   ///< Windows code pages <-> UTF-16
    TOruBidi& Bidi;             ///< visual order of right-to-left runs
    TOruClock& Clock;           ///< document time
    TOruIds& Ids;               ///< document identifier bytes
    TOruShaper& Shaper;         ///< glyphs of complex scripts
};

/// The process-wide set built on fontconfig, FreeType, iconv, FriBidi, HarfBuzz and the system clock.
TOruPlatform& OruLinuxPlatform();
