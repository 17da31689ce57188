#pragma once
// The header of a command record: the session's game descriptor and its lobby player records,
// so that the same game can be started again before the commands are replayed. On disk
// (little-endian words): 412, the 412 descriptor bytes, the record count n, then n times
// {108, the 108 bytes of one lobby record}. The words 412 and 108 are format checks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CFile;

inline constexpr uint32_t RECORD_DESCRIPTOR_SIZE = 412;
inline constexpr uint32_t RECORD_LOBBY_RECORD_SIZE = 108;
// More lobby records than any session has players.
inline constexpr uint32_t RECORD_LOBBY_RECORDS_MAX = 64;

struct CommandRecordHeader {
    std::array<uint8_t, RECORD_DESCRIPTOR_SIZE> descriptor{};
    std::vector<std::array<uint8_t, RECORD_LOBBY_RECORD_SIZE>> lobbyRecords;

    bool Write(CFile& file) const;
    // False, with a log line, for a file of another format, a cut header or an impossible
    // record count; the file then stands wherever the read stopped.
    bool Read(CFile& file);
    // The position of the first command of a record file: what a playback passes as its
    // offset, so that no header word is taken for a command. -1 when the header is refused.
    static int64_t FirstCommandOffset(const std::string& path);
};
