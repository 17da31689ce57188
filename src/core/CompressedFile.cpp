/*
 * Packs and unpacks the "ZZZZ" container over either the object's own file or a carrier that the
 * caller holds open. Open and OpenOn both go through Reset and then Begin, which writes the header
 * or probes for it. Written bytes collect in m_PlainBuffer; FlushBlock turns a full one into a job
 * in the ring m_Jobs, deflated by workers or in line, and CompleteSlot writes the results in block
 * order. Read takes the opposite way through Inflate, which checks the running size against the
 * header's count. m_Failed is shared by both directions and stays set until the next Reset.
 */
#include "core/CompressedFile.h"

#include "core/BinaryReader.h"
#include "core/Logger.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace {

constexpr char MAGIC[4] = {'Z', 'Z', 'Z', 'Z'};

// The two bytes zlib puts before a stream of the largest window at this level (RFC 1950: the
// method and window, the level class, a check making the pair a multiple of 31).
constexpr uint32_t ZlibHeader(int level)
{
    // Level 1 gives class 0, so the header starts as 0x7800 = 30720. That leaves 30 when divided
    // by 31, so 1 is added: 0x7801, the bytes 0x78 and 0x01.
    const uint32_t levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const uint32_t header = ((Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8) | (levelClass << 6);
    return header + 31 - header % 31;
}

} // namespace

// Close completes a file still open, so its length gets patched in. The workers must be joined
// before the members go, because destroying a joinable std::thread ends the program.
CCompressedFile::~CCompressedFile()
{
    if (m_Open)
        Close();
    StopWorkers();
    EndStream();
}

uint32_t CCompressedFile::DefaultDeflateThreads()
{
    // hardware_concurrency may return 0 when the count is unknown; that and a single core both
    // give 0, deflating in line. Eight hardware threads give min(7, 4) = 4, one being left for the
    // caller.
    const uint32_t hardware = std::thread::hardware_concurrency();
    return hardware > 1 ? std::min(hardware - 1, MAX_WORKERS) : 0;
}

void CCompressedFile::Fail(const char* reason)
{
    // Only the first reason is logged, since later failures usually follow from it.
    if (!m_Failed)
        Logger().Error("Komprimierte Datei %s: %s\n", m_FileName.c_str(), reason);
    m_Failed = true;
}

// Both directions share m_Stream, so the flags decide which zlib end call fits. Clearing them
// makes a second call harmless.
void CCompressedFile::EndStream()
{
    if (m_DeflateActive)
        deflateEnd(&m_Stream);
    if (m_InflateActive)
        inflateEnd(&m_Stream);
    m_DeflateActive = m_InflateActive = false;
}

void CCompressedFile::StartDeflate()
{
    EndStream();
    m_Stream = z_stream{};
    // A raw stream behind a zlib header of our own: the zlib wrapper would sum every byte for
    // an Adler-32 trailer the stream never gets. The compressed bytes are the same.
    if (deflateInit2(&m_Stream, DEFLATE_LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK) {
        m_DeflateActive = true;
        m_HeaderPending = true;
    } else {
        Fail("zlib l\xE4sst sich nicht starten");
    }
}

void CCompressedFile::StartInflate()
{
    EndStream();
    m_Stream = z_stream{};
    // The stream never ends in its Adler-32 (see the header), so summing what comes out would
    // only cost time: a tenth of a large savegame's load.
    if (inflateInit(&m_Stream) == Z_OK) {
        m_InflateActive = true;
        inflateValidate(&m_Stream, 0);
    } else {
        Fail("zlib l\xE4sst sich nicht starten");
    }
}

void CCompressedFile::Reset(const std::string& name, uint32_t mode)
{
    // This has to come before m_Carrier and the counters are cleared: Close still writes the last
    // block and the length of the previous file through them.
    if (m_Open)
        Close();
    EndStream();
    m_Carrier = nullptr;
    m_FileName = name;
    m_Delivered = m_Produced = 0;
    m_Compressed = (mode & MODE_COMPRESS) != 0;
    m_Failed = m_StreamEnded = false;
    m_PackedFill = m_PlainFill = m_PlainPosition = 0;
    m_Length = 0;
    m_TailSize = 0;
    m_TotalIn = m_Submitted = m_Taken = m_Written = 0;
    m_WorkersTried = false;
    m_Jobs.clear();
}

bool CCompressedFile::Open(const std::string& path, uint32_t mode, int* errorOut)
{
    Reset(path, mode);
    // Text mode would translate line ends and so corrupt packed bytes, hence the forced binary
    // flag. MODE_COMPRESS is this class's own bit and is kept from the base class.
    const uint32_t flags = ((mode & ~MODE_COMPRESS) & ~static_cast<uint32_t>(typeText)) | typeBinary;
    if (!CStdioFile::Open(path, flags, errorOut))
        return false;
    Begin(mode);
    return true;
}

// Returns true even when the header could not be written or read; that shows in Failed() and in
// the result of Close. The container has to start at offset 0 of the carrier, because Begin and
// Close seek to absolute positions.
bool CCompressedFile::OpenOn(CFile& carrier, uint32_t mode, const std::string& name)
{
    Reset(name, mode);
    m_Carrier = &carrier;
    Begin(mode);
    return true;
}

// The three Raw functions choose between carrier and own file. The explicit CStdioFile:: matters:
// an unqualified call would be virtual and land in this class's override again.
uint32_t CCompressedFile::RawRead(void* buffer, uint32_t count)
{
    return m_Carrier ? m_Carrier->Read(buffer, count) : CStdioFile::Read(buffer, count);
}

bool CCompressedFile::RawWrite(const void* data, uint32_t count)
{
    return m_Carrier ? m_Carrier->Write(data, count) : CStdioFile::Write(data, count);
}

int64_t CCompressedFile::RawSeek(int64_t offset, int origin)
{
    return m_Carrier ? m_Carrier->Seek(offset, origin) : CStdioFile::Seek(offset, origin);
}

void CCompressedFile::Begin(uint32_t mode)
{
    m_Writing = (mode & modeWrite) != 0;
    if (m_Writing) {
        if (m_Compressed) {
            // The second "ZZZZ" holds the place of the length until Close.
            if (!RawWrite(MAGIC, 4) || !RawWrite(MAGIC, 4))
                Fail("Kopf nicht schreibbar");
            StartDeflate();
        }
    } else {
        uint8_t head[8];
        const uint32_t got = RawRead(head, 4);
        // When reading, the magic overrides whatever MODE_COMPRESS said. A file shorter than four
        // bytes cannot match and counts as plain.
        if (got == 4 && memcmp(head, MAGIC, 4) == 0) {
            m_Compressed = true;
            if (RawRead(head + 4, 4) != 4) {
                Fail("Kopf unvollst\xE4ndig");
            } else {
                m_Length = CBinaryReader(head + 4, 4).UInt32();
            }
            StartInflate();
        } else {
            m_Compressed = false;
            // The probe consumed up to four bytes that belong to a plain file's content, so
            // reading starts over.
            RawSeek(0, begin);
            const int64_t length = m_Carrier ? m_Carrier->GetLength() : CStdioFile::GetLength();
            m_Length = static_cast<uint32_t>(std::min<int64_t>(length, UINT32_MAX));
        }
    }
    if (m_Compressed) {
        // Writing gathers whole blocks (each ends in a flush); everything else moves in pieces
        // of any size.
        m_PlainSize = m_Writing ? BLOCK_SIZE : PIECE_SIZE;
        // The buffer starts uninitialised; only the bytes below m_PlainFill have meaning.
        m_PlainBuffer = std::make_unique_for_overwrite<uint8_t[]>(m_PlainSize);
        if (m_Writing)
            m_Tail = std::make_unique_for_overwrite<uint8_t[]>(DICTIONARY_SIZE);
        else
            m_PackedBuffer = std::make_unique_for_overwrite<uint8_t[]>(PIECE_SIZE);
    }
    m_Open = true;
}

// True means accepted, not yet on disk: bytes may still wait in the block or in a job. Writing
// 300000 bytes hands on two blocks of 131072 and keeps 37856 in the buffer.
bool CCompressedFile::Write(const void* data, uint32_t count)
{
    if (!m_Open || !m_Writing) {
        // A write to a closed file or a reader marks the object failed without a log line.
        m_Failed = true;
        return false;
    }
    if (!m_Compressed)
        return RawWrite(data, count);
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        // n is at least 1, because a full block is flushed at once below and FlushBlock empties
        // the buffer even when it fails. The loop therefore ends after an error too.
        const uint32_t n = std::min(count, BLOCK_SIZE - m_PlainFill);
        memcpy(m_PlainBuffer.get() + m_PlainFill, bytes, n);
        m_PlainFill += n;
        bytes += n;
        count -= n;
        if (m_PlainFill == BLOCK_SIZE)
            FlushBlock();
    }
    return !m_Failed;
}

bool CCompressedFile::WriteString(const char* text)
{
    const size_t n = text ? strlen(text) : 0;
    if (n == 0)
        return true;
    return Write(text, static_cast<uint32_t>(n));
}

// Runs on a worker or on the caller, so it reports through job.failure instead of calling Fail.
// The sync flush ends the output on a byte boundary, which lets the pieces be joined into one
// stream.
void CCompressedFile::DeflateJob(z_stream& stream, BlockJob& job)
{
    job.failure = nullptr;
    job.packed.resize(deflateBound(&stream, job.plainSize) + 64);
    // The reset drops all memory of the stream's previous block, so the result does not depend on
    // which thread took it. The dictionary has to be set after the reset and before the first
    // deflate.
    if (deflateReset(&stream) != Z_OK ||
        (job.dictionarySize > 0 && deflateSetDictionary(&stream, job.dictionary.get(), job.dictionarySize) != Z_OK)) {
        job.failure = "Packen fehlgeschlagen";
        job.packed.clear();
        return;
    }
    stream.next_in = job.plain.get();
    stream.avail_in = job.plainSize;
    size_t filled = 0;
    for (;;) {
        stream.next_out = job.packed.data() + filled;
        stream.avail_out = static_cast<uInt>(job.packed.size() - filled);
        const int rc = deflate(&stream, Z_SYNC_FLUSH);
        filled = job.packed.size() - stream.avail_out;
        // Z_BUF_ERROR is no failure: it comes when the previous call exactly filled the output and
        // nothing is left to do.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            job.failure = "Packen fehlgeschlagen";
            break;
        }
        // Room left over means the flush is complete. A full buffer may hide pending output, so it
        // is doubled and deflate called again; next_out is recomputed each round as resize may
        // move the data.
        if (stream.avail_out > 0)
            break;
        job.packed.resize(job.packed.size() * 2);
    }
    job.packed.resize(filled);
}

void CCompressedFile::DeflateWorker(z_stream* stream)
{
    std::unique_lock lock(m_WorkerMutex);
    for (;;) {
        m_WorkerWake.wait(lock, [this] { return m_Taken < m_Submitted || m_WorkerStop; });
        // The wait is over and no block is left, so this is the stop request. Blocks still waiting
        // are deflated before a thread ends.
        if (m_Taken == m_Submitted)
            return;
        // Taking the index under the lock gives each block to one worker. The slot then belongs to
        // that worker until done is set, so deflating needs no lock.
        BlockJob& job = m_Jobs[m_Taken++ % m_Jobs.size()];
        lock.unlock();
        DeflateJob(*stream, job);
        lock.lock();
        job.done = true;
        m_JobDone.notify_all();
    }
}

// Each thread gets a zlib stream of its own. The ring is sized after the threads start, which
// works because they do not touch m_Jobs until a block is submitted; it must not be resized while
// they run.
void CCompressedFile::StartWorkers()
{
    for (uint32_t i = 0; i < m_ThreadCount; ++i) {
        auto stream = std::make_unique<z_stream>();
        if (deflateInit2(stream.get(), DEFLATE_LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            break;
        try {
            m_Workers.emplace_back(&CCompressedFile::DeflateWorker, this, stream.get());
        } catch (const std::system_error&) {
            // No thread will use this stream and it is not in m_WorkerStreams yet, so it has to be
            // ended here.
            deflateEnd(stream.get());
            break;
        }
        m_WorkerStreams.push_back(std::move(stream));
    }
    // One slot a thread: the caller hands a block on only when the oldest one is written.
    m_Jobs.resize(std::max<size_t>(1, m_Workers.size()));
}

bool CCompressedFile::WritePacked(const uint8_t* data, uint32_t count)
{
    if (m_HeaderPending) {
        // The header that deflateInit's stream would begin with, before the first block.
        const uint32_t header = ZlibHeader(DEFLATE_LEVEL);
        const uint8_t bytes[2] = {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
        m_HeaderPending = false;
        if (!RawWrite(bytes, 2))
            return false;
    }
    // 70000 bytes go out as 32768, 32768 and 4464, and a piece counts as written only when its
    // flush succeeds as well.
    for (uint32_t at = 0; at < count; at += PIECE_SIZE) {
        if (!RawWrite(data + at, std::min(PIECE_SIZE, count - at)) ||
            !(m_Carrier ? m_Carrier->Flush() : CStdioFile::Flush()))
            return false;
    }
    return true;
}

// Called by the caller's thread only, and only for the oldest unwritten block; otherwise the
// pieces would land in the wrong order.
void CCompressedFile::CompleteSlot(uint32_t slot)
{
    BlockJob& job = m_Jobs[slot];
    {
        std::unique_lock lock(m_WorkerMutex);
        m_JobDone.wait(lock, [&job] { return job.done; });
    }
    // After a failure the packed bytes are dropped, but the slot is still released and counted
    // below. Without that CompleteAll would not come to an end.
    if (job.failure)
        Fail(job.failure);
    else if (!m_Failed && !WritePacked(job.packed.data(), static_cast<uint32_t>(job.packed.size())))
        Fail("Schreiben fehlgeschlagen");
    job.done = false;
    ++m_Written;
}

void CCompressedFile::CompleteAll()
{
    while (m_Written < m_Submitted)
        CompleteSlot(static_cast<uint32_t>(m_Written % m_Jobs.size()));
}

// Outstanding blocks are written first, then the threads are stopped and joined, and only then are
// their streams ended, since a running worker may still use one.
void CCompressedFile::StopWorkers()
{
    if (!m_Jobs.empty())
        CompleteAll();
    if (m_Workers.empty())
        return;
    {
        // Setting the flag under the lock keeps a worker from missing it between testing its
        // condition and going to sleep.
        std::lock_guard lock(m_WorkerMutex);
        m_WorkerStop = true;
    }
    m_WorkerWake.notify_all();
    for (std::thread& worker : m_Workers)
        worker.join();
    m_Workers.clear();
    for (auto& stream : m_WorkerStreams)
        deflateEnd(stream.get());
    m_WorkerStreams.clear();
    // Lets a later file on the same object start workers again.
    m_WorkerStop = false;
}

// Takes the buffered block, full from Write or shorter from Close, and leaves the buffer empty in
// every case.
bool CCompressedFile::FlushBlock()
{
    if (!m_DeflateActive) {
        Fail("zlib nicht bereit");
        m_PlainFill = 0;
        return false;
    }
    if (!m_WorkersTried) {
        m_WorkersTried = true;
        // A full block has more behind it: threads pay. A file of one short block is deflated here.
        if (m_PlainFill == BLOCK_SIZE)
            StartWorkers();
        if (m_Jobs.empty())
            m_Jobs.resize(1);
    }
    const size_t slots = m_Jobs.size();
    // With all slots in use, the next block needs the slot of the oldest. With 4 slots, 5
    // submitted and 1 written, block 5 goes into slot 1, which still holds block 1.
    if (m_Submitted - m_Written >= slots)
        CompleteSlot(static_cast<uint32_t>(m_Written % slots));
    if (m_Failed) {
        m_PlainFill = 0;
        return false;
    }
    BlockJob& job = m_Jobs[m_Submitted % slots];
    // The slot needs a buffer before the swap, or m_PlainBuffer would be null afterwards. Swapping
    // hands the block over without copying it.
    if (!job.plain)
        job.plain = std::make_unique_for_overwrite<uint8_t[]>(BLOCK_SIZE);
    std::swap(job.plain, m_PlainBuffer);
    job.plainSize = m_PlainFill;
    if (!job.dictionary)
        job.dictionary = std::make_unique_for_overwrite<uint8_t[]>(DICTIONARY_SIZE);
    // The job gets a copy because m_Tail changes right below, possibly before a worker has read
    // it.
    memcpy(job.dictionary.get(), m_Tail.get(), m_TailSize);
    job.dictionarySize = m_TailSize;
    // The next block's dictionary: the last 32 KB of all text so far.
    const uint32_t keep = std::min(m_TailSize, DICTIONARY_SIZE - std::min(job.plainSize, DICTIONARY_SIZE));
    // A full block gives keep 0 and take 32768, replacing the tail. A closing block of 10000 after
    // a full tail gives keep 22768 and take 10000; source and target then overlap, hence memmove.
    memmove(m_Tail.get(), m_Tail.get() + m_TailSize - keep, keep);
    const uint32_t take = std::min(job.plainSize, DICTIONARY_SIZE);
    memcpy(m_Tail.get() + keep, job.plain.get() + job.plainSize - take, take);
    m_TailSize = keep + take;
    m_TotalIn += m_PlainFill;
    m_PlainFill = 0;
    if (m_Workers.empty()) {
        DeflateJob(m_Stream, job);
        job.done = true;
        ++m_Submitted;
        CompleteSlot(static_cast<uint32_t>((m_Submitted - 1) % slots));
    } else {
        {
            std::lock_guard lock(m_WorkerMutex);
            // Raising m_Submitted publishes the job, so all its fields must be filled by now.
            // Workers do not look at slots beyond that count.
            job.done = false;
            ++m_Submitted;
        }
        m_WorkerWake.notify_one();
        // Blocks already deflated are written now: the file grows as it goes, and a failure
        // to write reaches the caller early.
        while (m_Written < m_Submitted) {
            {
                std::lock_guard lock(m_WorkerMutex);
                // Stops at the first unfinished block without waiting, even if later ones are
                // done, to keep block order.
                if (!m_Jobs[m_Written % slots].done)
                    break;
            }
            CompleteSlot(static_cast<uint32_t>(m_Written % slots));
        }
    }
    return !m_Failed;
}

// Bytes of a block not yet full stay in m_PlainBuffer; they go out when it fills or at Close.
bool CCompressedFile::Flush()
{
    if (m_Compressed && m_Writing && !m_Jobs.empty())
        CompleteAll();
    return CStdioFile::Flush() && !(m_Compressed && m_Writing && m_Failed);
}

// An unfinished stream carries no end mark, so the header's count is what reveals a truncated
// file: 900 bytes produced against a count of 1000 fails.
void CCompressedFile::CheckEndOfData()
{
    if (m_Produced != m_Length)
        Fail(m_Produced < m_Length ? "Daten k\xFCrzer als im Kopf angegeben" : "Daten l\xE4nger als im Kopf angegeben");
}

// Read calls this only when the buffer is used up, so overwriting it loses nothing.
bool CCompressedFile::FillBlock()
{
    const uint32_t produced = Inflate(m_PlainBuffer.get(), m_PlainSize);
    if (produced == 0)
        return false;
    m_PlainFill = produced;
    m_PlainPosition = 0;
    return true;
}

// Returns as soon as some bytes come out, often fewer than capacity, so the caller has to loop.
// Unused input stays in m_Stream for the next call.
uint32_t CCompressedFile::Inflate(uint8_t* out, uint32_t capacity)
{
    if (m_Failed || m_StreamEnded || !m_InflateActive)
        return 0;
    for (;;) {
        if (m_Stream.avail_in == 0) {
            m_PackedFill = RawRead(m_PackedBuffer.get(), PIECE_SIZE);
            if (m_PackedFill == 0) {
                // A read error ends the data like the end of the file; the length tells.
                CheckEndOfData();
                return 0;
            }
            m_Stream.next_in = m_PackedBuffer.get();
            m_Stream.avail_in = m_PackedFill;
        }
        m_Stream.next_out = out;
        m_Stream.avail_out = capacity;
        const int rc = inflate(&m_Stream, Z_SYNC_FLUSH);
        uint32_t produced = capacity - m_Stream.avail_out;
        if (rc == Z_STREAM_END) {
            // Z_BUF_ERROR with no input left only asks for more data; other codes besides Z_OK and
            // the stream end count as damage.
            m_StreamEnded = true;
        } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && m_Stream.avail_in == 0)) {
            Fail("Daten besch\xE4" "digt");
            return 0;
        }
        // m_Produced has 64 bits, so the sum cannot wrap past the 32-bit length. The surplus piece
        // is not reported to the reader.
        if (m_Produced + produced > m_Length) {
            // More than the header promised: the file is not what it claims to be.
            m_Produced += produced;
            CheckEndOfData();
            return 0;
        }
        m_Produced += produced;
        // A finished stream is checked at once: its last bytes may come with the end.
        if (m_StreamEnded)
            CheckEndOfData();
        // These bytes are returned even if the check above has just failed.
        if (produced > 0)
            return produced;
        if (m_StreamEnded)
            return 0;
        // Input used up without output (a block header across the buffer end): read on.
    }
}

uint32_t CCompressedFile::Read(void* buffer, uint32_t count)
{
    if (!m_Open || m_Writing)
        return 0;
    if (!m_Compressed)
        return RawRead(buffer, count);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    while (delivered < count) {
        // Buffered bytes go first, or a direct inflate would overtake them. A read of 100000 on an
        // empty buffer inflates in place while at least 32768 are missing and takes the rest
        // through the buffer.
        if (m_PlainPosition < m_PlainFill) {
            const uint32_t n = std::min(count - delivered, m_PlainFill - m_PlainPosition);
            memcpy(out + delivered, m_PlainBuffer.get() + m_PlainPosition, n);
            m_PlainPosition += n;
            delivered += n;
        } else if (count - delivered >= m_PlainSize) {
            // A large read (a whole savegame) is inflated where it goes, without the copy.
            const uint32_t n = Inflate(out + delivered, count - delivered);
            if (n == 0)
                break;
            delivered += n;
        } else if (!FillBlock()) {
            break;
        }
    }
    m_Delivered += delivered;
    return delivered;
}

int64_t CCompressedFile::Seek(int64_t offset, int origin)
{
    if (m_Compressed)
        return -1;
    return RawSeek(offset, origin);
}

// For a reader, true means that no damage was met so far; a wrong length is noticed only by
// reading to the end.
bool CCompressedFile::Close()
{
    if (!m_Open)
        return false;
    // Cleared first, so a second Close returns false instead of patching the file again.
    m_Open = false;
    if (m_Compressed && m_Writing) {
        // An empty file has no block, not even the zlib header: it stays at 8 bytes with length 0,
        // which Inflate accepts.
        if (m_PlainFill > 0)
            FlushBlock();
        StopWorkers();
        const auto total = static_cast<uint32_t>(m_TotalIn);
        // Little-endian: 300000 = 0x000493E0 becomes E0 93 04 00.
        const uint8_t length[4] = {static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8),
                                   static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 24)};
        // The seek must follow StopWorkers, since all pieces are appended at the current position.
        if (RawSeek(4, begin) != 4 || !RawWrite(length, 4))
            Fail("L\xE4nge nicht schreibbar");
    }
    EndStream();
    bool ok = !m_Failed;
    if (m_Carrier) {
        // The carrier belongs to the caller and stays open.
        m_Carrier = nullptr;
    } else if (m_Writing && m_Failed) {
        Abort(); // keep the old file rather than a damaged one
    } else if (!CStdioFile::Close()) {
        ok = false;
    }
    m_PackedBuffer.reset();
    m_PlainBuffer.reset();
    return ok;
}
