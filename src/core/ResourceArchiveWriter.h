#pragma once
// Builds one resource archive file in the layout CResourceArchive reads: header, the whole
// directory, then the data blocks in directory order. Used by the packer tool and by tests.
#include <cstdint>
#include <string>
#include <vector>

class CResourceArchiveWriter {
public:
    // Adds a file under its resource name (normalised here). compress stores the data as a
    // zlib stream of level 9 unless that would not be smaller. False, adding nothing, for a
    // name that is empty or longer than an entry can hold.
    bool AddFile(const std::string& name, const std::vector<uint8_t>& data, int32_t time, bool compress);
    // Adds every regular file below a folder (a UTF-8 path on disk), named by its path
    // relative to the folder and dated by its modification time. Files whose names the game
    // cannot write, or that cannot be read, are left out with a log line and make the
    // result false.
    bool AddFolder(const std::string& fsFolder, bool compress);
    // False with a log line when the file cannot be written or would exceed 2 GB.
    bool Write(const std::string& path) const;
    // The archive's bytes, as Write stores them.
    bool Build(std::vector<uint8_t>& out) const;
    size_t GetCount() const { return m_Files.size(); }

private:
    struct File {
        std::string name;
        std::vector<uint8_t> stored;
        int32_t unpackedSize;
        int32_t flags;
        int32_t time;
    };
    std::vector<File> m_Files;
};
