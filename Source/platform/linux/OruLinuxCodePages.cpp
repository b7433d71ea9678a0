// Converts between Windows code pages and UTF-16 through iconv.
#include "platform/OruCodePages.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <map>

#include "common/OruNumbers.h"
#include <mutex>
#include <vector>

namespace
{
// Converts text between a fixed set of Windows code pages and UTF-16, replacing what cannot be
// converted instead of failing. A request first finds or builds its page object, which is then
// kept. Single-byte pages answer from tables filled at construction and need no lock afterwards;
// double-byte pages run iconv under their own lock, resuming after each bad character. A
// conversion returns false just for a page outside the set.
bool IsDoubleByte(uint32_t codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsKnown(uint32_t codePage)
{
    return (codePage >= 1250 && codePage <= 1258) || codePage == 874 || IsDoubleByte(codePage);
}

std::string IconvName(uint32_t codePage)
{
    return "CP" + IntToStr(codePage);
}

using TIconvHandle = std::unique_ptr<void, int (*)(iconv_t)>;

// iconv_open signals failure with -1, which is turned into null so that callers can test the
// handle and iconv_close is not run on it.
TIconvHandle OpenIconv(const std::string& to, const std::string& from)
{
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return TIconvHandle(nullptr, &iconv_close);
    return TIconvHandle(cd, &iconv_close);
}

// Converts one buffer; false when iconv stopped before the end (errno tells why).
bool RunIconv(iconv_t cd, const char* in, size_t inSize, std::string& out, size_t& consumed)
{
    // Returns the descriptor to its initial state, since an earlier call may have stopped in the
    // middle of a sequence.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t srcLeft = inSize;
    char buffer[256];
    bool ok = true;
    while (srcLeft > 0)
    {
        char* dst = buffer;
        size_t dstLeft = sizeof(buffer);
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        // E2BIG means just that the 256-byte buffer is full; src and srcLeft have advanced, so the
        // loop continues with an empty buffer.
        if (r == static_cast<size_t>(-1) && errno != E2BIG)
        {
            ok = false;
            break;
        }
    }
    if (ok)
    {
        // A null input makes iconv write out whatever it still holds back, such as a closing shift
        // sequence.
        char* dst = buffer;
        size_t dstLeft = sizeof(buffer);
        iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
    }
    // After a failure this is the offset of the input that could not be converted, from which the
    // callers resume.
    consumed = inSize - srcLeft;
    return ok;
}

void AppendUtf16LE(std::u16string& text, const std::string& bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                             (static_cast<uint8_t>(bytes[i + 1]) << 8)));
}

// The low byte is written first whatever the machine's byte order, to match the UTF-16LE
// descriptors.
std::string Utf16LEBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t c : text)
    {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// The conversions of one code page. Single-byte pages become two tables built once; the
// double-byte pages keep one iconv descriptor per direction, used under the page's lock.
class TOruCodePage
{
public:
    explicit TOruCodePage(uint32_t codePage) : FCodePage(codePage)
    {
        if (IsDoubleByte(codePage))
        {
            FToUnicode = OpenIconv("UTF-16LE", IconvName(codePage));
            FFromUnicode = OpenIconv(IconvName(codePage), "UTF-16LE");
            return;
        }
        TIconvHandle cd = OpenIconv("UTF-16LE", IconvName(codePage));
        FByteToChar.fill(0);
        // One slot for each UTF-16 unit, so a lookup needs no range check; -1 marks characters the
        // page lacks.
        FCharToByte.assign(0x10000, -1);
        for (int b = 255; b >= 0; --b)
        {
            // Windows maps a byte the page leaves undefined to the control code point of the
            // same value, where iconv reports an error.
            char16_t c = static_cast<char16_t>(b);
            if (cd)
            {
                const char in = static_cast<char>(b);
                std::string out;
                size_t consumed = 0;
                // The table holds one UTF-16 unit per byte, so a result of another length is not
                // taken.
                if (RunIconv(cd.get(), &in, 1, out, consumed) && out.size() == 2)
                    c = static_cast<char16_t>(static_cast<uint8_t>(out[0]) | (static_cast<uint8_t>(out[1]) << 8));
            }
            FByteToChar[b] = c;
            // Descending, so of two bytes with one character the lower byte wins.
            FCharToByte[c] = static_cast<int16_t>(b);
        }
    }

    // A replacement of 0 selects the page's own default. It matters for double-byte pages alone,
    // since the single-byte table has an entry for each byte.
    void ToUnicode(std::string_view bytes, std::u16string& text, char16_t replacement = 0)
    {
        text.clear();
        if (!IsDoubleByte(FCodePage))
        {
            text.reserve(bytes.size());
            for (const char b : bytes)
                text.push_back(FByteToChar[static_cast<uint8_t>(b)]);
            return;
        }
        const std::lock_guard<std::mutex> lock(FLock);
        size_t pos = 0;
        while (pos < bytes.size())
        {
            std::string out;
            size_t consumed = 0;
            // Without a descriptor consumed stays 0, so the loop still ends, with one replacement
            // per byte.
            const bool ok = FToUnicode && RunIconv(FToUnicode.get(), bytes.data() + pos, bytes.size() - pos, out, consumed);
            AppendUtf16LE(text, out);
            pos += consumed;
            if (ok)
                break;
            // One undecodable byte: the page's default character, then go on after it.
            text.push_back(replacement != 0 ? replacement : FCodePage == 932 ? u'\u30FB' : u'?');
            ++pos;
        }
    }

    void FromUnicode(std::u16string_view text, char defaultChar, std::string& bytes, bool& usedDefault)
    {
        bytes.clear();
        usedDefault = false;
        if (!IsDoubleByte(FCodePage))
        {
            bytes.reserve(text.size());
            for (const char16_t c : text)
            {
                // A surrogate pair is looked up as two units here, giving one result for each
                // half.
                const int16_t b = FCharToByte[c];
                if (b < 0)
                {
                    bytes.push_back(defaultChar);
                    usedDefault = true;
                }
                else
                    bytes.push_back(static_cast<char>(b));
            }
            return;
        }
        const std::lock_guard<std::mutex> lock(FLock);
        const std::string in = Utf16LEBytes(text);
        size_t pos = 0;
        while (pos < in.size())
        {
            size_t consumed = 0;
            // RunIconv appends, so what was converted before a failure is already in bytes when
            // the default character follows.
            const bool ok = FFromUnicode && RunIconv(FFromUnicode.get(), in.data() + pos, in.size() - pos, bytes, consumed);
            pos += consumed;
            if (ok)
                break;
            // A character the page lacks (or a lone surrogate) takes the default character.
            bytes.push_back(defaultChar);
            usedDefault = true;
            // Two bytes are one UTF-16 unit; the step guarantees progress even when nothing was
            // consumed.
            pos += 2;
        }
    }

private:
    uint32_t FCodePage;
    std::array<char16_t, 256> FByteToChar{};
    std::vector<int16_t> FCharToByte;
    // An iconv descriptor carries conversion state, so two threads must not use it at once.
    std::mutex FLock;
    TIconvHandle FToUnicode{nullptr, &iconv_close};
    TIconvHandle FFromUnicode{nullptr, &iconv_close};
};

class TOruLinuxCodePages final : public TOruCodePages
{
public:
    bool ToUnicode(uint32_t codePage, std::string_view bytes, std::u16string& text) override
    {
        TOruCodePage* page = Page(codePage);
        if (page == nullptr)
            return false;
        page->ToUnicode(bytes, text);
        return true;
    }

    bool ToUnicodeMarked(uint32_t codePage, std::string_view bytes, std::u16string& text) override
    {
        TOruCodePage* page = Page(codePage);
        if (page == nullptr)
            return false;
        // U+FFFD lets the caller tell undecodable bytes from a real question mark or middle dot.
        page->ToUnicode(bytes, text, u'\uFFFD');
        return true;
    }

    bool FromUnicode(uint32_t codePage, std::u16string_view text, char defaultChar, std::string& bytes,
                     bool& usedDefault) override
    {
        TOruCodePage* page = Page(codePage);
        usedDefault = false;
        if (page == nullptr)
            return false;
        page->FromUnicode(text, defaultChar, bytes, usedDefault);
        return true;
    }

private:
    // Pages are built on first use and kept; handles on other threads may share this object.
    TOruCodePage* Page(uint32_t codePage)
    {
        // Tested before the map is touched, so unknown numbers leave no entries behind.
        if (!IsKnown(codePage))
            return nullptr;
        const std::lock_guard<std::mutex> lock(FLock);
        std::unique_ptr<TOruCodePage>& page = FPages[codePage];
        if (!page)
            page = std::make_unique<TOruCodePage>(codePage);
        // The pointer is used after the lock is released, which works because pages are not
        // removed while this object lives.
        return page.get();
    }

    std::mutex FLock;
    std::map<uint32_t, std::unique_ptr<TOruCodePage>> FPages;
};
}

std::unique_ptr<TOruCodePages> OruCreateLinuxCodePages()
{
    return std::make_unique<TOruLinuxCodePages>();
}
