// Dictionary entries that a host or a metafile hands over as PDF text, checked before they
// reach the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One token of a value: a name ("/N"), a number, true, false or null, a delimiter of an array
// or a dictionary, or a string, kept decoded so that it can be encrypted when written.
struct TOruPdfToken
{
    enum TKind : uint8_t { tkPlain, tkString };
    TKind Kind = tkPlain;
    std::string Text;
};

struct TOruPdfEntry
{
    std::string Key;                            // without the slash
    std::vector<TOruPdfToken> Value;            // one complete object
};

// The entries of a dictionary body ("/Key value ..."), each value a complete direct object.
// Parsing accepts only balanced, well-formed objects of names, numbers, strings, arrays,
// dictionaries, true, false and null: no references, no comments, no keywords such as
// "endobj" or "stream", so the text can never end the object it is written into.
class TOruPdfFragment
{
public:
    // False, with nothing kept, when the text is not such a body. A key given twice keeps its
    // first value; a nested dictionary with a key twice is refused.
    bool Parse(std::string_view text);

    const TOruPdfEntry* Find(std::string_view key) const;
    // The value when it is a single string or name token (names without their slash).
    bool StringValue(std::string_view key, std::string& value) const;
    bool NameValue(std::string_view key, std::string& value) const;
    void Remove(std::string_view key);
    void AddName(const std::string& key, const std::string& name);
    void AddString(const std::string& key, const std::string& bytes);
    void AddNumber(const std::string& key, int64_t value);
    bool Empty() const { return FEntries.empty(); }

    // The body as PDF text; every string passes through encrypt (the owning object's key)
    // and is then escaped.
    std::string Write(const std::function<std::string(const std::string&)>& encrypt) const;

    std::vector<TOruPdfEntry> FEntries;

    // Longest text accepted and deepest nesting of arrays and dictionaries.
    static constexpr size_t kMaxText = 65536;
    static constexpr int kMaxDepth = 32;
};
