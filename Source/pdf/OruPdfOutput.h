// Output streams of the document device: a file or a memory buffer, written front to back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class TOruOutputStream
{
public:
    virtual ~TOruOutputStream() = default;

    virtual void Write(std::string_view bytes) = 0;
    virtual int64_t Position() const = 0;
    virtual int64_t Size() const = 0;
    virtual bool IsMemory() const = 0;
    // Reads up to n bytes at offset into buffer; returns how many were read.
    virtual size_t ReadAt(int64_t offset, char* buffer, size_t n) = 0;
};

class TOruMemoryOutput final : public TOruOutputStream
{
public:
    void Write(std::string_view bytes) override { FBytes.append(bytes.data(), bytes.size()); }
    int64_t Position() const override { return static_cast<int64_t>(FBytes.size()); }
    int64_t Size() const override { return static_cast<int64_t>(FBytes.size()); }
    bool IsMemory() const override { return true; }
    size_t ReadAt(int64_t offset, char* buffer, size_t n) override;

    const std::string& Bytes() const { return FBytes; }

private:
    std::string FBytes;
};

class TOruFileOutput final : public TOruOutputStream
{
public:
    // Creates (or truncates) the file for reading and writing; null when that fails.
    static std::unique_ptr<TOruFileOutput> Create(const std::string& fileName);
    ~TOruFileOutput() override;

    void Write(std::string_view bytes) override;
    int64_t Position() const override { return FPosition; }
    int64_t Size() const override { return FSize; }
    bool IsMemory() const override { return false; }
    size_t ReadAt(int64_t offset, char* buffer, size_t n) override;

private:
    TOruFileOutput(std::FILE* file, std::string fileName) : FFile(file), FFileName(std::move(fileName)) {}

    std::FILE* FFile;
    std::string FFileName;
    int64_t FPosition = 0;
    int64_t FSize = 0;
    bool FMoved = false;            // a read moved the file position away from the end
};
