#pragma once
// Files of the game: one interface for disk files, memory files and the stream classes
// that the text archive writes to and reads from (compressed file, checksum sink).
// Names are game names (8-bit); they are converted to UTF-8 only when a disk file opens.
//
// A disk file opened with modeCreate (and without modeNoTruncate) for writing is written to
// a temporary file beside its target, which replaces the target only when Close succeeds;
// so a failed or interrupted write never leaves a half-written savegame or profile. The
// temporary file has a fresh name, is created exclusively without following links, and
// carries the replaced file's permissions.
#include <cstdint>
#include <cstdio>
#include <string>

class CFile {
public:
    // The open flags keep their familiar values: callers and saved settings pass them as numbers.
    enum OpenFlags : uint32_t {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : int { begin = 0, current = 1, end = 2 };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // errorOut (optional) receives errno of a failed open, 0 on success.
    virtual bool Open(const std::string& path, uint32_t flags, int* errorOut = nullptr);
    // Bytes read; 0 at the end or on error.
    virtual uint32_t Read(void* buffer, uint32_t count);
    // False when not every byte could be written; the failure is also kept for Close.
    virtual bool Write(const void* data, uint32_t count);
    // New position, or -1 when the file cannot be positioned there.
    virtual int64_t Seek(int64_t offset, int origin);
    virtual int64_t GetPosition() const;
    virtual int64_t GetLength() const;
    virtual bool Flush();
    // False when any write failed or the file could not be completed; an unfinished
    // replacement then leaves the old file in place.
    virtual bool Close();
    // Closes a file being written without replacing its target.
    void Abort();

    bool IsOpen() const { return m_File != nullptr; }
    bool HasWriteError() const { return m_WriteError; }
    void SetFilePath(const std::string& path) { m_FilePath = path; }
    const std::string& GetFilePath() const { return m_FilePath; }

protected:
    FILE* m_File = nullptr;
    std::string m_FilePath;
    std::string m_TempPath; // set while a replacement is being written
    bool m_WriteError = false;
};
