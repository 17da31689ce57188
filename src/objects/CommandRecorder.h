#pragma once
// CCommandRecorder: the handle manager's command record and its playback. It writes one record
// {stamp, id, count, parameters} per executed command after the record header and reads them
// back in stamp order; what a stamp is and when a command runs is the manager's business.
//
// Threads: game thread only.
#include "objects/CommandRecordHeader.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CFile;

class CCommandRecorder {
public:
    CCommandRecorder();
    ~CCommandRecorder();
    CCommandRecorder(const CCommandRecorder&) = delete;
    CCommandRecorder& operator=(const CCommandRecorder&) = delete;

    // Flush mode 1 flushes after every record. False (logged) when the file cannot be written;
    // a recording already running then goes on.
    bool StartRecording(const std::string& file, int32_t flushMode, const CommandRecordHeader& header);
    void StopRecording();
    // A player's command (sender 0..7) goes into the record with its sender, so that a replay
    // refuses what was refused live.
    void RecordCommand(const CMessageBlock& command, int32_t sender, int32_t stamp);
    // The checksum marker {PCMD_CHECKSUM, 1, checksum} of the game as it stands at stamp. It is
    // written even where the main control's list keeps the network's checksum commands out.
    void RecordChecksum(int32_t checksum, int32_t stamp);
    // The camera's look-at point and eye as a camera command {PCMD_CAMERA, 6, ...}.
    void RecordCamera(const float lookAt[3], const float eye[3], int32_t stamp);
    // The developer's switch that lets this machine order other players' units, as it stands
    // from stamp on: a replay orders them where the recorded game did.
    void RecordControlOtherUnits(bool on, int32_t stamp);
    // {stamp, RECORD_COLLISION_SWITCH, 1, on}: the developer's switch of the units' collision
    // pairs from stamp on. Unlike the one above it changes the game: the replay hands the entry
    // to its executor, which sets the switch before anything of that call runs.
    static constexpr int32_t RECORD_COLLISION_SWITCH = 0x5000FFFD;
    void RecordCollisionSwitch(bool on, int32_t stamp);

    // Playback from offset, the position of the first record; the first record is read ahead.
    // False when the file cannot be opened or its records are damaged (logged with the byte
    // offset). A record cut off at its end plays up to the cut.
    bool StartPlayback(const std::string& file, int64_t offset);
    void StopPlayback();
    // Passes over the records whose stamps come before now (they ran before a save).
    void SkipRecordsBefore(int32_t now);
    // The next record; stamp 0 and none at the end of the file, which ends the playback. A
    // record that is cut off or claims an impossible count also ends it (logged).
    int32_t ReadRecordedCommand(std::optional<CMessageBlock>& out);
    // Runs every recorded command whose stamp is now, each with its recorded sender; a record
    // whose call has passed, or too many in one call, ends the playback.
    using Executor = std::function<void(const CMessageBlock& command, int32_t sender)>;
    void ReplayRecordedCommands(int32_t now, const Executor& execute);

    // Stamp of a call: tick phase in bits 24 and up, tick cycle in bits 0..23.
    static int32_t MakeStamp(int32_t phase, int32_t cycle);
    bool IsUnrecordedCommand(const CMessageBlock& command) const;
    // The main control's list of command ids that are neither recorded nor replayed.
    void SetUnrecordedCommands(std::vector<int32_t> ids) { m_UnrecordedCommands = std::move(ids); }
    bool IsRecording() const { return m_IsRecording; }
    bool IsPlayingBack() const { return m_IsPlayingBack; }
    // The recorded switch at the point the playback has reached; off outside a playback.
    bool ReplayControlsOtherUnits() const { return m_IsPlayingBack && m_ReplayControlsOtherUnits; }
    // The collision switch of the last entry SkipRecordsBefore passed over; none when it passed
    // over none.
    std::optional<bool> SkippedCollisionSwitch() const { return m_SkippedCollisionSwitch; }

private:
    bool CheckRecordedCommands(CFile& file) const;

    bool m_IsRecording = false;
    bool m_IsPlayingBack = false;
    std::unique_ptr<CFile> m_RecordFile;
    std::unique_ptr<CFile> m_PlaybackFile;
    int32_t m_RecordFlushMode = 0;
    std::optional<CMessageBlock> m_NextRecordedCommand;
    int32_t m_NextRecordedStamp = 0;
    int32_t m_NextRecordedSender = COMMAND_SENDER_GAME;
    // Order of the stamp read last (-1 before the first): a record never goes back in time.
    int64_t m_LastRecordedOrder = -1;
    std::vector<int32_t> m_UnrecordedCommands;
    bool m_ReplayControlsOtherUnits = false;
    std::optional<bool> m_SkippedCollisionSwitch;
};
