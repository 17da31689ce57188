#pragma once
// A file that deflates what is written through it and, when reading, recognises such a file
// by its magic and inflates it; any other file reads unchanged. Savegames and checksum dumps
// are written compressed, profiles plain, and every reader accepts both.
//
// Container, integers little-endian:
//   0  "ZZZZ"
//   4  uint32 count of uncompressed bytes (patched in by Close)
//   8  one zlib stream deflated in blocks of 128 KB each ending in a sync flush; the stream
//      is never finished (no final block, no Adler-32 trailer). Any level reads the same; the
//      writer takes DEFLATE_LEVEL, the fastest: level 9 packs a large game's savegame (tens of
//      megabytes of repetitive text) at a few megabytes a second, level 1 at some 200, for a
//      file about a quarter larger.
//
// A damaged stream (truncated, garbage, an inflated size other than the header's) ends the
// data early; Failed() and Close() then report it, and a loader must treat that as a failed
// load even though Read returned bytes.
//
// Threads: one caller at a time. A file of more than one block deflates and writes its full
// blocks on a thread of its own while the caller fills the next (the same bytes, in the same
// order, as deflating in line). A failure there reaches the caller at a later Write, Flush or
// Close.
#include "core/StdioFile.h"

#include <zlib.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CCompressedFile : public CStdioFile {
public:
    static constexpr uint32_t MODE_COMPRESS = 0x80000000u;
    static constexpr uint32_t BLOCK_SIZE = 131072;
    // Compressed bytes move in pieces of this size; so do plain bytes when reading.
    static constexpr uint32_t PIECE_SIZE = 32768;
    static constexpr int DEFLATE_LEVEL = 1;

    CCompressedFile() = default;
    ~CCompressedFile() override;

    // mode: the file's open flags plus MODE_COMPRESS to write compressed. Readers pass 0 and
    // the magic decides. The file is always opened in binary mode.
    bool Open(const std::string& path, uint32_t mode, int* errorOut = nullptr) override;
    // The same over a file the caller holds open (a memory file, for example); name is only
    // for log lines. Close leaves the carrier open.
    bool OpenOn(CFile& carrier, uint32_t mode, const std::string& name);
    uint32_t Read(void* buffer, uint32_t count) override;
    bool Write(const void* data, uint32_t count) override;
    bool WriteString(const char* text) override;
    // Writing compressed: waits for the blocks handed on, then flushes the file.
    bool Flush() override;
    // Plain files only: compressed data cannot be positioned, so this returns -1 for them.
    int64_t Seek(int64_t offset, int origin) override;
    // False when writing or reading the stream failed, or the file could not be completed.
    bool Close() override;

    bool IsCompressed() const { return m_Compressed; }
    bool Failed() const { return m_Failed; }
    // On reading: the header's count, or a plain file's length.
    uint32_t GetDataLength() const { return m_Length; }

private:
    void Reset(const std::string& name, uint32_t mode);
    void Begin(uint32_t mode);
    uint32_t RawRead(void* buffer, uint32_t count);
    bool RawWrite(const void* data, uint32_t count);
    int64_t RawSeek(int64_t offset, int origin);
    void StartDeflate();
    void StartInflate();
    void EndStream();
    bool FlushBlock();
    // Deflates count bytes of plain as one sync-flushed block and writes them; the reason
    // of a failure, or nullptr. The worker's only access to the stream and the carrier.
    const char* DeflateBlock(const uint8_t* plain, uint32_t count);
    void DeflateWorker();
    // Waits until the worker holds no block; its failure then becomes this file's.
    void WaitForWorker();
    void StopWorker();
    bool FillBlock();
    // Inflates at most capacity bytes into out; 0 at the end of the data or on damage.
    uint32_t Inflate(uint8_t* out, uint32_t capacity);
    void CheckEndOfData();
    void Fail(const char* reason);

    CFile* m_Carrier = nullptr;
    bool m_Compressed = false;
    bool m_Writing = false;
    bool m_Open = false;
    uint32_t m_Length = 0;
    std::string m_FileName;
    uint32_t m_PlainSize = BLOCK_SIZE;
    std::unique_ptr<uint8_t[]> m_PackedBuffer;
    uint32_t m_PackedFill = 0;
    std::unique_ptr<uint8_t[]> m_PlainBuffer;
    uint32_t m_PlainFill = 0;
    uint32_t m_PlainPosition = 0;
    z_stream m_Stream{};
    bool m_DeflateActive = false;
    bool m_InflateActive = false;
    // The zlib header still to go before the first compressed byte.
    bool m_HeaderPending = false;
    uint64_t m_Delivered = 0;
    uint64_t m_Produced = 0;
    bool m_StreamEnded = false;
    bool m_Failed = false;

    // The block the worker deflates; the caller fills m_PlainBuffer meanwhile.
    std::thread m_Worker;
    std::mutex m_WorkerMutex;
    std::condition_variable m_WorkerWake;
    std::unique_ptr<uint8_t[]> m_WorkerBlock;
    uint32_t m_WorkerFill = 0;
    bool m_WorkerBusy = false;
    bool m_WorkerStop = false;
    const char* m_WorkerFailure = nullptr;
};
