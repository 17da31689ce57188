#include "core/TextArchiveReader.h"

#include "core/CompressedFile.h"
#include "core/File.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

void CTextArchiveReader::Attach(CFile* stream)
{
    Finish();
    m_Stream = stream;
    m_Data.reset();
    m_Size = 0;
    m_Stop = EStop::None;
}

bool CTextArchiveReader::ReadAll()
{
    static_assert(MIN_READ > SCAN_PAD);
    if (!m_Stream)
        return true;
    // A plain stream knows its length, and a compressed one names its plain length in its
    // header: read whole, the text needs no larger buffer. Any other gives at least a lower
    // bound, and the buffer grows with realloc, which moves large blocks without copying them.
    int64_t hint = m_Stream->GetLength();
    if (const auto* compressed = dynamic_cast<const CCompressedFile*>(m_Stream); compressed && compressed->IsCompressed()) {
        hint = compressed->GetDataLength();
        // A stream longer than its header says fails in the file, so this one stays within
        // the limit.
        if (static_cast<uint64_t>(hint) >= STREAM_MIN && static_cast<uint64_t>(hint) <= m_ByteLimit) {
            StartStream(static_cast<size_t>(hint));
            return true;
        }
    }
    size_t capacity = static_cast<size_t>(std::clamp<int64_t>(hint, 0, static_cast<int64_t>(std::min<uint64_t>(m_ByteLimit, uint64_t{1} << 28)))) + MIN_READ + 1;
    m_Data.reset(static_cast<char*>(std::malloc(capacity)));
    if (!m_Data)
        throw std::bad_alloc();
    for (;;) {
        if (capacity - 1 - m_Size < MIN_READ) {
            capacity *= 2;
            char* grown = static_cast<char*>(std::realloc(m_Data.get(), capacity));
            if (!grown)
                throw std::bad_alloc();
            m_Data.release();
            m_Data.reset(grown);
        }
        // One byte beyond the limit is enough to know the stream is too large.
        const uint64_t room = m_Size < m_ByteLimit ? m_ByteLimit - m_Size : 0;
        const uint64_t allowed = std::min<uint64_t>(room, UINT64_MAX - 1) + 1;
        const auto ask = static_cast<uint32_t>(std::min<uint64_t>({capacity - 1 - m_Size, MAX_READ, allowed}));
        const uint32_t got = std::min(m_Stream->Read(m_Data.get() + m_Size, ask), ask);
        if (got == 0)
            break;
        m_Size += got;
        if (m_Size > m_ByteLimit)
            return false;
    }
    // The loop ends with at least MIN_READ bytes free behind the data.
    std::memset(m_Data.get() + m_Size, 0, 1 + SCAN_PAD);
    return true;
}

CTextArchiveReader::Cursor CTextArchiveReader::Start()
{
    Cursor cursor;
    m_Stop = EStop::None;
    if (!ReadAll()) {
        m_Stop = EStop::TooLarge;
        return cursor;
    }
    cursor.pos = m_Data.get();
    if (m_Streaming) {
        // Refill moves the ready part on as the stream comes, and sets the end at the end.
        cursor.end = cursor.pos + m_Expected;
        cursor.ready = cursor.pos;
        return cursor;
    }
    cursor.end = cursor.pos ? cursor.pos + m_Size : nullptr;
    cursor.ready = cursor.pos ? cursor.end + 1 : nullptr;
    return cursor;
}

void CTextArchiveReader::StartStream(size_t length)
{
    m_Data.reset(static_cast<char*>(std::malloc(length + 1 + SCAN_PAD)));
    if (!m_Data)
        throw std::bad_alloc();
    m_Available = 0;
    m_Expected = length;
    m_FeedDone = false;
    m_FeedError = nullptr;
    m_Streaming = true;
    try {
        m_Feeder = std::thread(&CTextArchiveReader::Feed, this, length);
    } catch (const std::system_error&) {
        Feed(length);
    }
}

void CTextArchiveReader::Feed(size_t length)
{
    size_t size = 0;
    std::exception_ptr error;
    try {
        while (size < length) {
            const auto ask = static_cast<uint32_t>(std::min<size_t>(length - size, STREAM_PIECE));
            const uint32_t got = std::min(m_Stream->Read(m_Data.get() + size, ask), ask);
            if (got == 0)
                break;
            size += got;
            {
                std::lock_guard lock(m_FeedMutex);
                m_Available = size;
            }
            m_FeedMore.notify_one();
        }
        // Asked once more, the stream checks that it ends where its header says.
        char beyond;
        if (size == length)
            m_Stream->Read(&beyond, 1);
        std::memset(m_Data.get() + size, 0, 1 + SCAN_PAD);
    } catch (...) {
        error = std::current_exception();
        std::memset(m_Data.get() + size, 0, 1 + SCAN_PAD);
    }
    {
        std::lock_guard lock(m_FeedMutex);
        m_Size = m_Available = size;
        m_FeedError = error;
        m_FeedDone = true;
    }
    m_FeedMore.notify_one();
}

void CTextArchiveReader::Refill(Cursor& cursor)
{
    if (!m_Streaming)
        return; // read whole: nothing comes
    char* const data = m_Data.get();
    const auto offset = static_cast<size_t>(cursor.pos - data);
    bool done;
    size_t available;
    {
        std::unique_lock lock(m_FeedMutex);
        m_FeedMore.wait(lock, [&] { return m_FeedDone || m_Available > offset + STREAM_MARGIN; });
        done = m_FeedDone;
        available = m_Available;
    }
    if (!done) {
        cursor.ready = data + (available - STREAM_MARGIN);
        return;
    }
    m_Streaming = false;
    JoinFeeder();
    cursor.end = data + m_Size;
    cursor.ready = cursor.end + 1;
}

void CTextArchiveReader::JoinFeeder()
{
    if (m_Feeder.joinable())
        m_Feeder.join();
    if (m_FeedError)
        std::rethrow_exception(std::exchange(m_FeedError, nullptr));
}

void CTextArchiveReader::Finish()
{
    m_Streaming = false;
    if (!m_Feeder.joinable())
        return;
    m_Feeder.join();
    m_FeedError = nullptr;
}
