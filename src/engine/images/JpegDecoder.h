#pragma once
// Baseline JFIF decoder: 8-bit YCbCr in one interleaved scan, Huffman coded, optional
// restart intervals, luma sampled 1x1, 2x1, 1x2 or 2x2 against one chroma sample per MCU.
// Anything else, and pictures beyond ImageSizeAllowed(), is refused with a text kept in
// LastError(). One instance decodes one picture at a time: ReadHeader, Decode, TakeImage.
// Nothing throws; every allocation is non-throwing, and a failed one is a refusal too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class JpegDecoder {
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Copies the file, checks it and reads every table up to the scan; allocates the
    // output picture (the frame's size). 1 with the frame's size, or 0 with LastError() set.
    int ReadHeader(const uint8_t* file, size_t size, int& widthOut, int& heightOut);
    // Decodes the scan into the picture, one MCU row at a time through a small buffer
    // that holds the padding. 0 (with LastError()) when ReadHeader has
    // not succeeded or the scan data is corrupt (a code that matches nothing, a run past
    // the end of a block, a missing restart marker).
    int Decode();
    // Hands out the top-left width x height part (at most the frame's size), 4 bytes per
    // pixel (blue, green, red, 255), rows from the top, and frees the working memory. The
    // picture is decoded at its own size, so the frame's size is handed out without a copy
    // and a smaller part is cropped in place. The caller owns the pixels.
    int TakeImage(int width, int height, std::unique_ptr<uint8_t[]>& pixelsOut);
    const std::string& LastError() const { return m_LastError; }

    // The size of the whole MCUs that the scan codes.
    int GetPaddedWidth() const { return m_PaddedWidth; }
    int GetPaddedHeight() const { return m_PaddedHeight; }

private:
    struct HuffTable {
        bool defined = false;
        int32_t minCode[17];
        int32_t maxCode[17]; // -1: no code of this length
        int32_t firstSymbol[17];
        uint8_t symbols[256];
        // Codes up to LOOKAHEAD bits: (length << 8) | symbol, 0 when the code is longer.
        uint16_t fast[1 << 9];
        // AC codes whose value bits fit into LOOKAHEAD bits too: (value << 16) |
        // (run << 8) | code and value length; 0 otherwise.
        int32_t fastAc[1 << 9];
    };
    static constexpr int LOOKAHEAD = 9;

    struct Component {
        int h = 0, v = 0;
        int quantTable = 0;
        int dcTable = 0, acTable = 0;
        int16_t prediction = 0;
        bool inFrame = false;
    };
    struct BitReader;

    int Fail(const char* text);
    void FreeWork();
    bool ReadFrame(size_t pos, size_t length);
    bool ReadHuffmanTables(size_t pos, size_t length);
    bool ReadQuantTables(size_t pos, size_t length);
    bool ReadScanHeader(size_t pos, size_t length);

    bool DecodeBlock(BitReader& bits, Component& comp, int16_t* coef, uint8_t* out, size_t stride);
    bool Restart(BitReader& bits);

    std::string m_LastError;
    std::unique_ptr<uint8_t[]> m_File; // size + 4 bytes
    size_t m_Size = 0;
    bool m_HeaderRead = false;

    alignas(16) float m_Quant[4][64];
    HuffTable m_Dc[4];
    HuffTable m_Ac[4];
    Component m_Comp[3]; // ids 1, 2, 3
    bool m_FrameSeen = false;
    bool m_RestartEnabled = false;
    int m_RestartInterval = 0;

    int m_Width = 0, m_Height = 0;
    int m_PaddedWidth = 0, m_PaddedHeight = 0;
    std::unique_ptr<uint8_t[]> m_Out; // m_Width x m_Height pixels, no padding

    size_t m_ScanStart = 0;
};
