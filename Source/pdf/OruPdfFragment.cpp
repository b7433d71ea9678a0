// Dictionary entries that a host or a metafile hands over as PDF text, checked before they
// reach the file.
#include "pdf/OruPdfFragment.h"

#include <algorithm>

#include "common/OruNumbers.h"
#include "common/OruPdfText.h"

namespace
{
// Turns PDF dictionary entries given as text into tokens, lets callers look up, replace and remove
// entries, and writes them back as PDF text. Parse runs TFragmentReader over the text and keeps
// the result only if all of it is accepted. Strings are held as decoded bytes, while names,
// numbers, keywords and brackets stay as they were spelled. Write passes the strings through a
// callback and escapes them again. Entry keys are stored without their slash and occur once each,
// which the lookups rely on.
bool IsWhite(char c)
{
    return IsPdfSpace(static_cast<uint8_t>(c));
}

bool IsDelimiter(char c)
{
    return IsPdfDelimiter(static_cast<uint8_t>(c));
}

// Gives the value of a hexadecimal digit; callers take a negative result to mean that the
// character is none.
int HexValue(char c)
{
    return HexDigitValue(static_cast<uint8_t>(c));
}

// A recursive-descent reader over the text; every step checks the end of the text, and
// nesting is bounded, so neither the input nor its depth can run it out of bounds.
class TFragmentReader
{
public:
    // Keeps only a view, so the text must outlive the reader.
    explicit TFragmentReader(std::string_view text) : FText(text) {}

    // Reads key and value pairs up to the end of the text; blank text is accepted and gives no
    // entries. On failure the entries read so far remain in the vector, so the caller has to
    // discard them.
    bool ReadBody(std::vector<TOruPdfEntry>& entries)
    {
        for (;;)
        {
            SkipWhite();
            if (AtEnd())
                return true;
            std::string key;
            // A name includes its slash, so a size below 2 means a bare "/", which is refused as a
            // key.
            if (!ReadName(key) || key.size() < 2)
                return false;
            TOruPdfEntry entry;
            entry.Key = key.substr(1);
            if (!ReadObject(entry.Value, 0))
                return false;
            // The first of several equal keys wins. The value of a later one is still read, so a
            // fault in it fails the whole text.
            const bool known = std::any_of(entries.begin(), entries.end(),
                                           [&](const TOruPdfEntry& e) { return e.Key == entry.Key; });
            if (!known)
                entries.push_back(std::move(entry));
        }
    }

private:
    bool AtEnd() const { return FPos >= FText.size(); }
    // Gives a zero character past the end, so looking ahead needs no separate length check.
    char Peek(size_t ahead = 0) const { return FPos + ahead < FText.size() ? FText[FPos + ahead] : '\0'; }

    void SkipWhite()
    {
        while (!AtEnd() && IsWhite(FText[FPos]))
            ++FPos;
    }

    // Appends the tokens of one value to out, choosing the reader by the first character. Indirect
    // references do not get through: in "/A 1 0 R" the value is 1, and the 0 that follows is not a
    // key.
    bool ReadObject(std::vector<TOruPdfToken>& out, int depth)
    {
        SkipWhite();
        if (AtEnd())
            return false;
        const char c = FText[FPos];
        if (c == '/')
        {
            std::string name;
            if (!ReadName(name))
                return false;
            out.push_back({TOruPdfToken::tkPlain, name});
            return true;
        }
        if (c == '(')
            return ReadLiteral(out);
        // Must be tested before the single '<', or a dictionary would be read as a hexadecimal
        // string.
        if (c == '<' && Peek(1) == '<')
            return ReadDictionary(out, depth);
        if (c == '<')
            return ReadHex(out);
        if (c == '[')
            return ReadArray(out, depth);
        return ReadAtom(out);
    }

    bool ReadName(std::string& name)
    {
        if (Peek() != '/')
            return false;
        name = "/";
        ++FPos;
        while (!AtEnd() && !IsWhite(FText[FPos]) && !IsDelimiter(FText[FPos]))
        {
            const char c = FText[FPos];
            const auto b = static_cast<uint8_t>(c);
            if (b < 33 || b > 126)
                return false;
            // An escape such as #20 is checked but not decoded, so Write can put the name out as
            // it is. The two digits are then taken as ordinary characters by the next rounds.
            if (c == '#' && (HexValue(Peek(1)) < 0 || HexValue(Peek(2)) < 0))
                return false;
            name += c;
            ++FPos;
        }
        return true;
    }

    bool ReadLiteral(std::vector<TOruPdfToken>& out)
    {
        ++FPos;                                 // "("
        std::string bytes;
        // Counts open parentheses. Balanced inner ones belong to the string, so "(a(b)c)" gives
        // a(b)c; escaped ones go through ReadEscape and do not count.
        int open = 1;
        while (!AtEnd())
        {
            const char c = FText[FPos++];
            if (c == '\\')
            {
                if (AtEnd())
                    return false;
                ReadEscape(bytes);
                continue;
            }
            if (c == '(')
                ++open;
            else if (c == ')' && --open == 0)
            {
                out.push_back({TOruPdfToken::tkString, bytes});
                return true;
            }
            bytes += c;
        }
        return false;                           // unterminated
    }

    // Expects FPos behind the backslash and at least one character left, which ReadLiteral has
    // checked.
    void ReadEscape(std::string& bytes)
    {
        const char c = FText[FPos++];
        switch (c)
        {
        case 'n': bytes += '\n'; return;
        case 'r': bytes += '\r'; return;
        case 't': bytes += '\t'; return;
        case 'b': bytes += '\b'; return;
        case 'f': bytes += '\f'; return;
        case '\r':
            // CR and LF together are one line end, so both are skipped.
            if (Peek() == '\n')
                ++FPos;
            return;                             // a line continuation
        case '\n': return;
        default: break;
        }
        if (c >= '0' && c <= '7')
        {
            int value = c - '0';
            // Takes at most three octal digits in all: "\1234" gives the byte 83 ('S') followed by
            // the character 4. Larger values keep their low 8 bits, so "\400" gives 0.
            for (int i = 0; i < 2 && Peek() >= '0' && Peek() <= '7'; ++i)
                value = value * 8 + (FText[FPos++] - '0');
            bytes += static_cast<char>(value & 0xFF);
            return;
        }
        // Covers the escaped parentheses and backslash; before any other character the backslash
        // is simply dropped.
        bytes += c;
    }

    bool ReadHex(std::vector<TOruPdfToken>& out)
    {
        ++FPos;                                 // "<"
        std::string bytes;
        // Holds the first digit of a pair, or -1 between pairs.
        int high = -1;
        while (!AtEnd())
        {
            const char c = FText[FPos++];
            if (c == '>')
            {
                // An odd last digit counts as if followed by 0: "<901>" gives the bytes 0x90 and
                // 0x10.
                if (high >= 0)
                    bytes += static_cast<char>(high << 4);
                out.push_back({TOruPdfToken::tkString, bytes});
                return true;
            }
            if (IsWhite(c))
                continue;
            const int v = HexValue(c);
            if (v < 0)
                return false;
            if (high < 0)
                high = v;
            else
            {
                bytes += static_cast<char>((high << 4) | v);
                high = -1;
            }
        }
        return false;
    }

    bool ReadArray(std::vector<TOruPdfToken>& out, int depth)
    {
        // Entry values start at depth 0 and each array or dictionary adds one, so at most
        // kMaxDepth containers can lie inside each other. This bounds the recursion through
        // ReadObject.
        if (depth >= TOruPdfFragment::kMaxDepth)
            return false;
        ++FPos;                                 // "["
        out.push_back({TOruPdfToken::tkPlain, "["});
        for (;;)
        {
            SkipWhite();
            if (AtEnd())
                return false;
            if (FText[FPos] == ']')
            {
                ++FPos;
                out.push_back({TOruPdfToken::tkPlain, "]"});
                return true;
            }
            if (!ReadObject(out, depth + 1))
                return false;
        }
    }

    bool ReadDictionary(std::vector<TOruPdfToken>& out, int depth)
    {
        if (depth >= TOruPdfFragment::kMaxDepth)
            return false;
        FPos += 2;                              // "<<"
        out.push_back({TOruPdfToken::tkPlain, "<<"});
        std::vector<std::string> keys;
        for (;;)
        {
            SkipWhite();
            if (AtEnd())
                return false;
            if (FText[FPos] == '>')
            {
                if (Peek(1) != '>')
                    return false;
                FPos += 2;
                out.push_back({TOruPdfToken::tkPlain, ">>"});
                return true;
            }
            std::string key;
            if (!ReadName(key) || key.size() < 2)
                return false;
            // Unlike at the top level, a repeated key in a nested dictionary refuses the whole
            // text.
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                return false;
            keys.push_back(key);
            out.push_back({TOruPdfToken::tkPlain, key});
            if (!ReadObject(out, depth + 1))
                return false;
        }
    }

    // A number or one of the keywords true, false and null; any other word is refused.
    bool ReadAtom(std::vector<TOruPdfToken>& out)
    {
        const size_t start = FPos;
        while (!AtEnd() && !IsWhite(FText[FPos]) && !IsDelimiter(FText[FPos]))
            ++FPos;
        // The word is empty when a stray delimiter such as ')' stands here; IsNumber refuses it,
        // so a caller's loop cannot stall on the same position.
        const std::string_view word = FText.substr(start, FPos - start);
        if (word == "true" || word == "false" || word == "null" || IsNumber(word))
        {
            out.push_back({TOruPdfToken::tkPlain, std::string(word)});
            return true;
        }
        return false;
    }

    // Accepts an optional sign, digits and at most one point: "-.5" and "4." pass, while "+", "."
    // and "1e5" do not.
    static bool IsNumber(std::string_view word)
    {
        size_t i = 0;
        if (i < word.size() && (word[i] == '+' || word[i] == '-'))
            ++i;
        bool digits = false, point = false;
        for (; i < word.size(); ++i)
        {
            if (word[i] >= '0' && word[i] <= '9')
                digits = true;
            else if (word[i] == '.' && !point)
                point = true;
            else
                return false;
        }
        return digits;
    }

    std::string_view FText;
    size_t FPos = 0;
};
}

bool TOruPdfFragment::Parse(std::string_view text)
{
    // Cleared first, so after any failure the fragment is empty rather than holding its former
    // entries.
    FEntries.clear();
    if (text.size() > kMaxText)
        return false;
    std::vector<TOruPdfEntry> entries;
    if (!TFragmentReader(text).ReadBody(entries))
        return false;
    FEntries = std::move(entries);
    return true;
}

// Takes the key without its slash. The pointer leads into FEntries and must not be used after a
// call that adds or removes entries.
const TOruPdfEntry* TOruPdfFragment::Find(std::string_view key) const
{
    for (const TOruPdfEntry& entry : FEntries)
        if (entry.Key == key)
            return &entry;
    return nullptr;
}

bool TOruPdfFragment::StringValue(std::string_view key, std::string& value) const
{
    const TOruPdfEntry* entry = Find(key);
    // An array or dictionary has at least two tokens, its brackets, so a size of 1 means a simple
    // value. The caller's value is left alone on failure.
    if (!entry || entry->Value.size() != 1 || entry->Value[0].Kind != TOruPdfToken::tkString)
        return false;
    value = entry->Value[0].Text;
    return true;
}

bool TOruPdfFragment::NameValue(std::string_view key, std::string& value) const
{
    const TOruPdfEntry* entry = Find(key);
    // Numbers and keywords are plain tokens too; the leading slash tells a name from them.
    if (!entry || entry->Value.size() != 1 || entry->Value[0].Kind != TOruPdfToken::tkPlain ||
        entry->Value[0].Text.empty() || entry->Value[0].Text[0] != '/')
        return false;
    value = entry->Value[0].Text.substr(1);
    return true;
}

void TOruPdfFragment::Remove(std::string_view key)
{
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [&](const TOruPdfEntry& e) { return e.Key == key; }),
                   FEntries.end());
}

// Replaces an entry of the same key, and the new one goes to the end. The name is written as
// given, so characters that need a # escape must already have one.
void TOruPdfFragment::AddName(const std::string& key, const std::string& name)
{
    Remove(key);
    FEntries.push_back({key, {{TOruPdfToken::tkPlain, "/" + name}}});
}

// Takes the raw bytes; escaping and encryption happen in Write.
void TOruPdfFragment::AddString(const std::string& key, const std::string& bytes)
{
    Remove(key);
    FEntries.push_back({key, {{TOruPdfToken::tkString, bytes}}});
}

void TOruPdfFragment::AddNumber(const std::string& key, int64_t value)
{
    Remove(key);
    FEntries.push_back({key, {{TOruPdfToken::tkPlain, IntToStr(value)}}});
}

// Calls encrypt for each string, nested ones included, so it must hold a callable function.
// Strings read as hexadecimal come out in parentheses.
std::string TOruPdfFragment::Write(const std::function<std::string(const std::string&)>& encrypt) const
{
    std::string text;
    // A blank only where two regular characters would otherwise run together.
    const auto append = [&text](const std::string& token) {
        // "/F" and "4" become "/F 4", while "/Rect" and "[" need no blank and become "/Rect[".
        if (!text.empty() && !token.empty() && !IsWhite(text.back()) && !IsDelimiter(text.back()) &&
            !IsDelimiter(token[0]))
            text += ' ';
        text += token;
    };
    for (const TOruPdfEntry& entry : FEntries)
    {
        append('/' + entry.Key);
        // Encryption comes before escaping, because the encrypted bytes may themselves contain
        // parentheses or backslashes.
        for (const TOruPdfToken& token : entry.Value)
            append(token.Kind == TOruPdfToken::tkString ? '(' + EscapePDFStringValue(encrypt(token.Text)) + ')'
                                                        : token.Text);
    }
    return text;
}
