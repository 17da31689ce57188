#pragma once
// A file in memory: either a read-only view of a block owned by someone else (Attach),
// or a growing block of its own that writes append to.
#include "core/File.h"

#include <cstdint>
#include <vector>

class CMemFile : public CFile {
public:
    CMemFile() = default;
    CMemFile(const uint8_t* data, uint32_t size) { Attach(data, size); }

    // The view must stay alive while the file reads it; writes to a view fail.
    void Attach(const uint8_t* data, uint32_t size);

    bool Open(const std::string& path, uint32_t flags, int* errorOut = nullptr) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    bool Write(const void* data, uint32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t GetPosition() const override { return static_cast<int64_t>(m_Position); }
    int64_t GetLength() const override { return static_cast<int64_t>(m_Size); }
    bool Flush() override { return true; }
    bool Close() override;

    const uint8_t* GetData() const { return m_View ? m_View : m_Own.data(); }

private:
    const uint8_t* m_View = nullptr;
    std::vector<uint8_t> m_Own;
    size_t m_Size = 0;
    size_t m_Position = 0;
};
