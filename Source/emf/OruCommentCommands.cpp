// The host's commands inside metafile comment records: the two layouts and their texts.
#include "emf/OruCommentCommands.h"

// Recognises host commands in comment records by signature and exact length, then turns their
// payload into text and splits it at the first equals sign. The layout readers work on a copy of
// the given reader, so both layouts can be tried on the same data.
TOruRect ReadRect(TOruByteReader& r)
{
    TOruRect rect;
    rect.Left = r.I32LE();
    rect.Top = r.I32LE();
    rect.Right = r.I32LE();
    rect.Bottom = r.I32LE();
    return rect;
}

namespace
{
constexpr uint32_t kCommandSignature = 120269;
constexpr uint32_t kWideCommandSignature = 291102;

// Code and signature, rectangle, then the payload length at lengthAt; the payload must fill
// the rest of the comment exactly.
bool ReadLayout(const TOruByteReader& data, uint32_t signature, size_t lengthAt, TOruCommandComment& command)
{
    TOruByteReader r = data;
    if (!r.Has(lengthAt + 4))
        return false;
    // Code is stored before the signature is checked, so command is meaningful only when the
    // result is true.
    command.Code = r.I32LE();
    if (r.U32LE() != signature)
        return false;
    command.Rect = ReadRect(r);
    // The rectangle ends at byte 24: the narrow layout has its length right there, the wide one at
    // 48.
    r.Seek(lengthAt);
    const uint32_t length = r.U32LE();
    // A narrow comment of 38 bytes must state 10; trailing bytes are refused as well.
    if (length != r.Remaining())
        return false;
    command.Payload = r.Take(length);
    return true;
}

// "a=b=c" gives "a" and "b=c". Without "=" the outputs stay untouched. The text must not be the
// same object as name, which is assigned before value is cut.
template <typename S>
bool SplitText(const S& text, S& name, S& value)
{
    const size_t eq = text.find(static_cast<typename S::value_type>('='));
    if (eq == S::npos)
        return false;
    name = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}
}

bool ReadCommandComment(const TOruByteReader& data, TOruCommandComment& command)
{
    return ReadLayout(data, kCommandSignature, 24, command);
}

bool ReadWideCommandComment(const TOruByteReader& data, TOruCommandComment& command)
{
    return ReadLayout(data, kWideCommandSignature, 48, command);
}

std::string CommentText(const TOruByteReader& payload)
{
    // Built from pointer and size, so zero bytes inside the text survive.
    std::string text(reinterpret_cast<const char*>(payload.Data()), payload.Size());
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::u16string CommentWideText(const TOruByteReader& payload)
{
    TOruByteReader r = payload;
    std::u16string text;
    text.reserve(r.Size() / 2);
    while (r.Has(2))
        text += static_cast<char16_t>(r.U16LE());
    if (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

bool SplitAtEquals(const std::string& text, std::string& name, std::string& value)
{
    return SplitText(text, name, value);
}

bool SplitAtEquals(const std::u16string& text, std::u16string& name, std::u16string& value)
{
    return SplitText(text, name, value);
}
