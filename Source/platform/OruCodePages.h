// Converts between Windows code pages and UTF-16.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

/// Windows code page conversions with the semantics the text code relies on.
class TOruCodePages
{
public:
    virtual ~TOruCodePages() = default;

    /// 8-bit text in a Windows code page (1250..1258, 874, 932, 936, 949, 950) to UTF-16.
    /// A byte a single-byte code page leaves undefined becomes the code point of the same
    /// value; an undecodable sequence of a double-byte code page becomes U+30FB (932) or
    /// U+003F and the conversion goes on. False only for a code page this layer does not know.
    virtual bool ToUnicode(uint32_t codePage, std::string_view bytes, std::u16string& text) = 0;

    /// The same, with U+FFFD for every byte that cannot be decoded, for texts that readers
    /// show as they are (bookmark titles, field values).
    virtual bool ToUnicodeMarked(uint32_t codePage, std::string_view bytes, std::u16string& text) = 0;

    /// UTF-16 to a Windows code page. A character the code page cannot represent becomes
    /// defaultChar and sets usedDefault. False only for an unknown code page.
    virtual bool FromUnicode(uint32_t codePage, std::u16string_view text, char defaultChar,
                             std::string& bytes, bool& usedDefault) = 0;
};

/// The Linux implementation (iconv).
std::unique_ptr<TOruCodePages> OruCreateLinuxCodePages();
