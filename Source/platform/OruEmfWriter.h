// Writes enhanced-metafile records into memory: what the Windows-metafile conversion produces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

/// The picture an enhanced-metafile header describes.
struct TOruEmfPicture
{
    int32_t Width = 0, Height = 0;      ///< device units
    int32_t UnitsPerInch = 96;          ///< of the reference device
    uint16_t Handles = 1;               ///< object indices used, index 0 included
};

/// Records are appended one at a time: Begin, the fields, End (which fills in the size).
/// The header goes in front when the records are finished.
class TOruEmfWriter
{
public:
    void Begin(uint32_t type);
    void End();
    /// A record of a type and its 32-bit parameters.
    void Record(uint32_t type, std::initializer_list<int32_t> values);

    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U16(uint16_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void Bytes(std::string_view bytes);
    void Zeros(size_t n);
    /// Pads the record to a multiple of 4 bytes.
    void Align();
    /// Bytes written into the open record so far, its type and size included.
    size_t RecordOffset() const { return FRecords.size() - FOpen; }
    /// Overwrites a 32-bit field written earlier in the open record.
    void PatchU32(size_t recordOffset, uint32_t v);

    /// Where the records stand, to drop a record that could not be completed.
    struct TMark
    {
        size_t Size = 0;
        uint32_t Count = 0;
    };
    TMark Mark() const { return TMark{FRecords.size(), FCount}; }
    void Rollback(const TMark& mark);

    size_t Size() const { return FRecords.size(); }
    uint32_t RecordCount() const { return FCount; }

    /// The whole metafile: header, records, end record. With truncated set, a last record
    /// claims more bytes than follow it, so a player reports the data as damaged after
    /// drawing everything before it.
    std::string Finish(const TOruEmfPicture& picture, bool truncated);

private:
    std::string FRecords;
    size_t FOpen = 0;
    uint32_t FCount = 0;
};
