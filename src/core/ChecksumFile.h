#pragma once
// A file that stores nothing and only sums what is written to it: the per-object checksum
// of multiplayer games. Every Write adds i * byte(i) for i = 1..n, each byte signed, so the
// sum depends on how the writer divides its output into calls; the text archive's division
// into "<", name, ">", value and "</>" is therefore part of the checksum.
#include "core/File.h"

#include <cstdint>
#include <string>

// The sum itself, apart from the file: the text archive adds its pieces to it directly, as it
// writes every piece of every object each checked step.
struct ChecksumSum {
    uint32_t value = 0; // wraps like the signed 32-bit sum it stands for
    void Add(const void* data, uint32_t count);
};

class CChecksumFile final : public CFile {
public:
    CChecksumFile() = default;

    bool Open(const std::string& path, uint32_t flags, int* errorOut = nullptr) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    bool Write(const void* data, uint32_t count) override;
    int64_t Seek(int64_t, int) override { return -1; }
    int64_t GetPosition() const override { return 0; }
    int64_t GetLength() const override { return 0; }
    bool Flush() override { return true; }
    bool Close() override { return true; }

    int GetSum() const { return static_cast<int>(m_Sum.value); }
    ChecksumSum& Sum() { return m_Sum; }

private:
    ChecksumSum m_Sum;
};
