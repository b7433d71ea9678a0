// The host's commands inside metafile comment records: the two layouts and their texts.
#pragma once

#include <cstdint>
#include <string>

#include "common/OruByteReader.h"
#include "emf/OruDCStack.h"

// A rectangle as metafile records store it: left, top, right, bottom, 32 bits each.
TOruRect ReadRect(TOruByteReader& r);

// One command as the comment stores it: code, rectangle in logical units and payload.
struct TOruCommandComment
{
    int32_t Code = 0;
    TOruRect Rect;
    TOruByteReader Payload;
};

// Signature 120269: code, signature, rectangle, payload length L and L bytes; the comment
// holds exactly L + 28 bytes.
bool ReadCommandComment(const TOruByteReader& data, TOruCommandComment& command);
// Signature 291102: code, signature, rectangle, 24 unread bytes, text length L and L bytes of
// UTF-16LE; the comment holds exactly L + 52 bytes.
bool ReadWideCommandComment(const TOruByteReader& data, TOruCommandComment& command);

// The payload as 8-bit text, one trailing zero byte dropped.
std::string CommentText(const TOruByteReader& payload);
// The payload as UTF-16 (an odd last byte is dropped), one trailing zero unit dropped.
std::u16string CommentWideText(const TOruByteReader& payload);

// Splits "name=value" at the first "="; false without one.
bool SplitAtEquals(const std::string& text, std::string& name, std::string& value);
bool SplitAtEquals(const std::u16string& text, std::u16string& name, std::u16string& value);
