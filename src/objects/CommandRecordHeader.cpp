/*
 * Writes and reads the block at the front of a command record. Write carries on after a failed
 * step and reports any failure in its result, while Read stops at the first mismatch, so its
 * contents count only when it returns true. FirstCommandOffset runs the same Read on a temporary
 * header to learn where the commands begin.
 */
#include "objects/CommandRecordHeader.h"

#include "core/File.h"
#include "core/Logger.h"

namespace {
bool WriteWord(CFile& file, uint32_t word)
{
    // Shifts fix the byte order whatever the host uses: 412, which is 0x19C, goes out as 9C 01 00
    // 00.
    const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    return file.Write(bytes, sizeof bytes);
}

bool ReadWord(CFile& file, uint32_t& word)
{
    uint8_t bytes[4];
    if (file.Read(bytes, sizeof bytes) != sizeof bytes)
        return false;
    word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}
} // namespace

bool CommandRecordHeader::Write(CFile& file) const
{
    bool ok = WriteWord(file, RECORD_DESCRIPTOR_SIZE);
    ok = file.Write(descriptor.data(), RECORD_DESCRIPTOR_SIZE) && ok;
    Logger().Info("levinformation %d geschrieben\n", static_cast<int>(RECORD_DESCRIPTOR_SIZE));
    ok = WriteWord(file, static_cast<uint32_t>(lobbyRecords.size())) && ok;
    for (const auto& record : lobbyRecords) {
        ok = WriteWord(file, RECORD_LOBBY_RECORD_SIZE) && ok;
        ok = file.Write(record.data(), RECORD_LOBBY_RECORD_SIZE) && ok;
    }
    return ok;
}

bool CommandRecordHeader::Read(CFile& file)
{
    lobbyRecords.clear();
    uint32_t size = 0;
    if (!ReadWord(file, size) || size != RECORD_DESCRIPTOR_SIZE) {
        Logger().Warning("vorhandenes Recordfile ist nicht mehr abtodate!\n");
        return false;
    }
    uint32_t count = 0;
    if (file.Read(descriptor.data(), RECORD_DESCRIPTOR_SIZE) != RECORD_DESCRIPTOR_SIZE || !ReadWord(file, count) ||
        count > RECORD_LOBBY_RECORDS_MAX) {
        Logger().Warning("Recordfile: Kopf unvollst\xE4ndig oder %u Spielereintr\xE4ge.\n", count);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::array<uint8_t, RECORD_LOBBY_RECORD_SIZE> record{};
        if (!ReadWord(file, size) || size != RECORD_LOBBY_RECORD_SIZE ||
            file.Read(record.data(), RECORD_LOBBY_RECORD_SIZE) != RECORD_LOBBY_RECORD_SIZE) {
            Logger().Warning("vorhandenes Recordfile ist nicht auf dem neusten Stand\n");
            // A refused header leaves no partial player list behind, though the descriptor keeps
            // the bytes already read.
            lobbyRecords.clear();
            return false;
        }
        lobbyRecords.push_back(record);
    }
    return true;
}

int64_t CommandRecordHeader::FirstCommandOffset(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        Logger().Warning("Recordfile \"%s\" kann nicht ge\xF6" "ffnet werden.\n", path.c_str());
        return -1;
    }
    CommandRecordHeader header;
    // After a successful Read the file stands just behind the header: with two lobby records that
    // is 4 + 412 + 4 + 2 * (4 + 108) = 644.
    return header.Read(file) ? file.GetPosition() : -1;
}
