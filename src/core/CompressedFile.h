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
// Each block is deflated on its own, primed with the 32 KB of text before it as dictionary, so
// blocks can be deflated side by side; every reader inflates the pieces as the one stream they
// form. The bytes depend only on the text: never on the number of threads or their timing.
//
// Threads: one caller at a time. A file of more than one block deflates its full blocks on a
// few threads of its own while the caller fills the next; the caller writes the pieces in block
// order. Threads that cannot be started leave their share to the caller (the same bytes). A
// failure there reaches the caller at a later Write, Flush or Close.
#include "core/StdioFile.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

    // Writing: how many threads deflate beside the caller, set before the first full block; 0
    // deflates in line. Any count writes the same bytes.
    void SetDeflateThreads(uint32_t count) { m_ThreadCount = std::min(count, MAX_WORKERS); }
    static uint32_t DefaultDeflateThreads();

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
    struct BlockJob;
    // Deflates one block with its dictionary into the job's packed bytes; touches nothing else.
    static void DeflateJob(z_stream& stream, BlockJob& job);
    void StartWorkers();
    void DeflateWorker(z_stream* stream);
    // Waits for the block in slot, writes its pieces; its failure becomes this file's.
    void CompleteSlot(uint32_t slot);
    // Completes every block handed on, in order.
    void CompleteAll();
    void StopWorkers();
    bool WritePacked(const uint8_t* data, uint32_t count);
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

    // Writing: the blocks handed on, a ring of slots written in block order; m_Tail keeps the
    // last 32 KB of the block before the one being filled (its dictionary).
    struct BlockJob {
        std::unique_ptr<uint8_t[]> plain;
        uint32_t plainSize = 0;
        std::unique_ptr<uint8_t[]> dictionary;
        uint32_t dictionarySize = 0;
        std::vector<uint8_t> packed;
        const char* failure = nullptr;
        bool done = false;    // deflated
    };
    static constexpr uint32_t DICTIONARY_SIZE = 32768;
    static constexpr uint32_t MAX_WORKERS = 4;
    std::unique_ptr<uint8_t[]> m_Tail;
    uint32_t m_TailSize = 0;
    uint64_t m_TotalIn = 0;
    uint32_t m_ThreadCount = DefaultDeflateThreads();
    bool m_WorkersTried = false;
    std::vector<BlockJob> m_Jobs;
    uint64_t m_Submitted = 0; // blocks handed on
    uint64_t m_Taken = 0;     // blocks a worker has begun
    uint64_t m_Written = 0;   // blocks written
    std::vector<std::thread> m_Workers;
    std::vector<std::unique_ptr<z_stream>> m_WorkerStreams;
    std::mutex m_WorkerMutex;
    std::condition_variable m_WorkerWake;
    std::condition_variable m_JobDone;
    bool m_WorkerStop = false;
};
