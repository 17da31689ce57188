#pragma once
// Baseline JFIF writer for screenshots. The output is fixed: 4:4:4, the example tables of
// T.81 Annex K (quantisation scaled to 50 percent), one interleaved scan, no restarts.
// Pictures whose sides are not multiples of 8 are padded by repeating the last column
// and row.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class JpegEncoder {
public:
    // A growable byte block that reports an allocation failure instead of throwing.
    class Output {
    public:
        bool Append(const uint8_t* bytes, size_t count);
        bool Put(uint8_t byte) { return Append(&byte, 1); }
        const uint8_t* Data() const { return m_Data.get(); }
        size_t Size() const { return m_Size; }
        bool Failed() const { return m_Failed; }

    private:
        std::unique_ptr<uint8_t[]> m_Data;
        size_t m_Size = 0;
        size_t m_Capacity = 0;
        bool m_Failed = false;
    };

    // pixels: width x height x 3 bytes, blue, green, red, rows from the top; width and
    // height 1..65535. False (with a log line) when the picture is refused or the file
    // cannot be written; an existing file is replaced only by a complete new one.
    bool WriteFile(const std::string& path, const uint8_t* pixels, int width, int height);
    // The same file into memory.
    bool Encode(const uint8_t* pixels, int width, int height, Output& out);

    // Quantisation table in zigzag order as written to the file (0 luminance, 1 chrominance).
    static const uint8_t* QuantTable(int index);

private:
    void PutBits(uint32_t bits, int count);
    void EncodeBlock(const int8_t* samples, int table, int& prediction);
    void FlushBits();

    Output* m_Out = nullptr;
    uint32_t m_BitAcc = 0;
    int m_BitCount = 0;
};
