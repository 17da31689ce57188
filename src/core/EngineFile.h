#pragma once
// How the game reads a data file: an archive entry handed over as a memory block, or a
// loose file on disk that is newer than its entry (or has none). Callers do not care which.
#include "core/File.h"
#include "core/MemFile.h"
#include "core/PathFunctions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEngineFile {
public:
    CEngineFile() = default;
    virtual ~CEngineFile();
    CEngineFile(const CEngineFile&) = delete;
    CEngineFile& operator=(const CEngineFile&) = delete;

    // Does not reset the position; a new or closed engine file stands at 0.
    bool Open(const std::string& path, uint32_t openFlags = CFile::modeRead);
    void Close();
    uint32_t Read(void* buffer, uint32_t count);
    // The whole file, read right after Open; false when fewer bytes arrive than its length.
    bool ReadAll(std::vector<uint8_t>& data);
    // On a block the position is clamped to 0..size-1 afterwards, and origin 2 counts back
    // from the last byte: Seek(0, 2) stands on the last byte, not behind it.
    void Seek(int32_t offset, int origin);
    int GetPosition() const;
    int GetLength() const;
    // One line without "\r" and "\n"; false only when the data has ended and nothing was read.
    bool ReadLine(std::string& line);
    // Writing works through a disk file only; over a block these do nothing.
    void WriteString(const char* text);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The disk file, or a memory file over the block; both stay owned by the engine file
    // and live until it is closed. None when the engine file is empty.
    CFile* GetCFile();

    bool IsOpen() const { return m_DiskFile || m_Data; }

private:
    std::unique_ptr<CFile> m_DiskFile;
    std::unique_ptr<uint8_t[]> m_Data;
    int32_t m_Size = 0;
    int32_t m_Position = 0;
    std::unique_ptr<CMemFile> m_MemFile;
};

bool FileExists(const std::string& path);
// Where the bytes of a file lie; the sound library opens the container at that offset.
bool LocateFile(const std::string& path, std::string& containerPath, int32_t& offset, int32_t& size);
