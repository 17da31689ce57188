/*
 * Writes a running game's commands to a file, each with the stamp of its call, and plays such a
 * file back at the same stamps. StartRecording and StartPlayback open and check the new file
 * before replacing the current one. Playback stays one command ahead: ReadRecordedCommand fetches
 * the next command, and ReplayRecordedCommands runs it once its stamp is reached. For a start in
 * mid-game SkipRecordsBefore must come first, or the replay stops at a command whose time has
 * passed. ReadRecord applies the format rules both for the check up front and during playback.
 */
#include "objects/CommandRecorder.h"

#include "core/File.h"
#include "core/Logger.h"
#include "core/MessageBlock.h"
#include "objects/HandleManager.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int32_t kRecordCamera = 0x50000026;
constexpr int32_t kCameraWords = 6;
// A stamp keeps the phase in its top 8 bits and the cycle in the lower 24: phase 1 of cycle 5 is
// 0x01000005.
constexpr int32_t kStampPhaseShift = 24;
constexpr int32_t kStampCycleMask = 0xFFFFFF;

// Packs all words into one buffer, lowest byte first, so that a group goes out in a single Write.
bool WriteWords(CFile& file, const int32_t* words, size_t count)
{
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t w = static_cast<uint32_t>(words[i]);
        bytes[i * 4] = static_cast<uint8_t>(w);
        bytes[i * 4 + 1] = static_cast<uint8_t>(w >> 8);
        bytes[i * 4 + 2] = static_cast<uint8_t>(w >> 16);
        bytes[i * 4 + 3] = static_cast<uint8_t>(w >> 24);
    }
    return file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool ReadWord(CFile& file, int32_t& word)
{
    uint8_t b[4];
    if (file.Read(b, sizeof b) != sizeof b)
        return false;
    word = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// Copies the bit pattern instead of converting the number, so no fraction is lost: 1.0f becomes
// 0x3F800000. memcpy is used because reading a float through an int pointer breaks the aliasing
// rules.
int32_t FloatBits(float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A player's command is preceded by a record {stamp, RECORD_SENDER, 1, slot} with the same
// stamp, so that a replay checks it against the player who sent it; the game's own commands
// stand alone as they always did, and records written without senders replay as before.
constexpr int32_t kRecordSender = 0x5000FFFF;
constexpr int32_t kRecordSenderWords = 1;
// {stamp, RECORD_CONTROL_OTHER_UNITS, 1, on}: the developer's switch from that stamp on. It is
// no command: the replay keeps it for the checks of the commands after it.
constexpr int32_t kRecordControlOtherUnits = 0x5000FFFE;
constexpr int32_t kRecordControlOtherUnitsWords = 1;
// Far more than a game issues in one call (a camera move, a few clicks, the AI's orders): a
// record beyond it is damaged, and running it would stall the game in a single step.
constexpr int32_t kMaxRecordedCommandsPerCall = 1024;

// Stamps in the order the calls run: within a cycle the call of phase 1 comes before phase 0.
int64_t StampOrder(int32_t stamp)
{
    const int64_t phase = (static_cast<uint32_t>(stamp) >> kStampPhaseShift) & 0xFF;
    // With two phases, cycle 5 gives 10 for phase 1 and 11 for phase 0, and cycle 6 goes on with
    // 12. The product is formed in 64 bits, so a large cycle cannot overflow it.
    return (static_cast<int64_t>(stamp & kStampCycleMask) * GAME_TICK_LIST_COUNT) + (GAME_TICK_LIST_COUNT - 1 - phase);
}

// End means that no further whole word stands where a record would begin, Cut that the data stops
// inside a record, and Bad that a value breaks a rule, with the reason in the fault text.
enum class RecordRead { Command, End, Cut, Bad };

// Reads one command of a record with its sender, checking what a record written by the game
// always holds; `previous` is the order of the stamp before, -1 at the start.
RecordRead ReadRecord(CFile& file, int64_t previous, int32_t& stamp, int32_t& sender, CMessageBlock& block,
                      int64_t& at, std::string& fault)
{
    sender = COMMAND_SENDER_GAME;
    bool marked = false;
    // Runs at most twice: a first pass may take in a sender mark, and the next one has to deliver
    // the command that belongs to it.
    for (;;) {
        // Set anew in each pass, so a fault is reported at the record that holds it and not at the
        // sender mark before it.
        at = file.GetPosition();
        int32_t id = 0;
        int32_t count = 0;
        int32_t thisStamp = 0;
        // A missing first word is the normal end, except after a sender mark, whose command is
        // then missing.
        if (!ReadWord(file, thisStamp))
            return marked ? RecordRead::Cut : RecordRead::End;
        if (!ReadWord(file, id) || !ReadWord(file, count))
            return RecordRead::Cut;
        const uint32_t phase = static_cast<uint32_t>(thisStamp) >> kStampPhaseShift;
        // Has to come before StampOrder, which is one-to-one only for valid phases: with two
        // phases, phase 2 of cycle 5 would give 9, the same as phase 0 of cycle 4.
        if (phase >= static_cast<uint32_t>(GAME_TICK_LIST_COUNT)) {
            fault = "Tickphase " + std::to_string(phase);
            return RecordRead::Bad;
        }
        // Equal stamps are allowed, since one call can issue several commands. A command after a
        // sender mark must carry exactly the mark's stamp.
        if (StampOrder(thisStamp) < previous || (marked && thisStamp != stamp)) {
            fault = "Zeitstempel r\xFC" "ckw\xE4rts";
            return RecordRead::Bad;
        }
        if (count < 0 || count > MESSAGE_MAX_PARAMS) {
            // A count that is too large is Bad if that many words would still fit into the file,
            // and Cut if they would reach past its end; a negative count is Cut too. The
            // difference matters because CheckRecordedCommands refuses Bad but accepts Cut.
            if (file.GetPosition() + 4 * static_cast<int64_t>(count < 0 ? 0 : count) > file.GetLength() || count < 0)
                return RecordRead::Cut;
            fault = "Parameterzahl " + std::to_string(count);
            return RecordRead::Bad;
        }
        if (id == kRecordSender && !marked) {
            if (count != kRecordSenderWords) {
                fault = "Absender mit " + std::to_string(count) + " Parametern";
                return RecordRead::Bad;
            }
            if (!ReadWord(file, sender))
                return RecordRead::Cut;
            // The slot is checked here because the replay passes it to the executor as it stands.
            if (sender < 0 || sender >= HANDLE_LIST_PLAYER_COUNT) {
                fault = "Absender " + std::to_string(sender);
                return RecordRead::Bad;
            }
            marked = true;
            stamp = thisStamp;
            continue;
        }
        // Both switches must have exactly one parameter, since the replay reads Param(0) without
        // looking at the count.
        if (id == kRecordControlOtherUnits && count != kRecordControlOtherUnitsWords) {
            fault = "Schalter mit " + std::to_string(count) + " Parametern";
            return RecordRead::Bad;
        }
        if (id == CCommandRecorder::RECORD_COLLISION_SWITCH && count != kRecordControlOtherUnitsWords) {
            fault = "Kollisionsschalter mit " + std::to_string(count) + " Parametern";
            return RecordRead::Bad;
        }
        if (!IsPlayerCommandId(id) && id != kRecordControlOtherUnits && id != CCommandRecorder::RECORD_COLLISION_SWITCH) {
            fault = "Befehl " + std::to_string(id);
            return RecordRead::Bad;
        }
        stamp = thisStamp;
        block = CMessageBlock::WithCount(id, count);
        // Words 0 and 1 of a block are its id and count, already read above, so the parameters
        // begin at word 2.
        for (int32_t i = 0; i < count; ++i)
            if (!ReadWord(file, block.Words()[2 + i]))
                return RecordRead::Cut;
        return RecordRead::Command;
    }
}
} // namespace

CCommandRecorder::CCommandRecorder() = default;
CCommandRecorder::~CCommandRecorder() = default;

// The cycle is masked so that it cannot spill into the phase bits: cycle 0x1000000 wraps to 0.
int32_t CCommandRecorder::MakeStamp(int32_t phase, int32_t cycle)
{
    return static_cast<int32_t>((static_cast<uint32_t>(phase) << kStampPhaseShift) |
                                (static_cast<uint32_t>(cycle) & kStampCycleMask));
}

// Compares ids only, whatever the parameters. The same list decides what is left out of a record
// and what a replay passes over.
bool CCommandRecorder::IsUnrecordedCommand(const CMessageBlock& command) const
{
    return std::find(m_UnrecordedCommands.begin(), m_UnrecordedCommands.end(), command.Id()) !=
           m_UnrecordedCommands.end();
}

bool CCommandRecorder::StartRecording(const std::string& file, int32_t flushMode, const CommandRecordHeader& header)
{
    auto out = std::make_unique<CFile>();
    if (!out->Open(file, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" kann nicht angelegt werden.\n", file.c_str());
        return false;
    }
    if (!header.Write(*out)) {
        out->Abort();
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" kann nicht geschrieben werden.\n", file.c_str());
        return false;
    }
    // The header is on disk at once: a record is readable however the game ends.
    out->Flush();
    // Ends a recording already in progress only now that the new file has its header, so a failed
    // start leaves the old one running.
    StopRecording();
    m_RecordFile = std::move(out);
    m_RecordFlushMode = flushMode;
    m_IsRecording = true;
    return true;
}

// Without an open file this only clears the flag, so StartRecording can call it unconditionally.
void CCommandRecorder::StopRecording()
{
    if (m_RecordFile && !m_RecordFile->Close())
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" unvollst\xE4ndig.\n", m_RecordFile->GetFilePath().c_str());
    m_RecordFile.reset();
    m_IsRecording = false;
}

void CCommandRecorder::RecordChecksum(int32_t checksum, int32_t stamp)
{
    std::vector<int32_t> unrecorded;
    // The list is swapped for an empty one during the call, so the checksum is written even if its
    // id is listed, and swapped back afterwards.
    unrecorded.swap(m_UnrecordedCommands);
    RecordCommand(CMessageBlock(PCMD_CHECKSUM, {checksum}), COMMAND_SENDER_GAME, stamp);
    m_UnrecordedCommands.swap(unrecorded);
}

void CCommandRecorder::RecordCommand(const CMessageBlock& command, int32_t sender, int32_t stamp)
{
    if (!m_IsRecording || !m_RecordFile || IsUnrecordedCommand(command))
        return;
    bool ok = true;
    if (sender != COMMAND_SENDER_GAME) {
        // A command from slot 2 with one parameter thus takes eight words: {stamp, mark id, 1, 2},
        // then {stamp, id, 1, parameter}. The game's own commands have only the second group.
        const int32_t mark[] = {stamp, kRecordSender, kRecordSenderWords, sender};
        ok = WriteWords(*m_RecordFile, mark, std::size(mark));
    }
    ok = WriteWords(*m_RecordFile, &stamp, 1) && ok;
    ok = WriteWords(*m_RecordFile, command.Words(), command.Size()) && ok;
    // Mode 1 flushes after each command; with any other value this step is left out.
    if (m_RecordFlushMode == 1)
        ok = m_RecordFile->Flush() && ok;
    if (!ok) {
        // The record would miss commands from here on; a replay of it would go its own way.
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" abgebrochen, Schreibfehler.\n",
                         m_RecordFile->GetFilePath().c_str());
        // Must follow the log line, because it destroys the file object that supplies the path.
        StopRecording();
    }
}

// The camera travels as an ordinary game command of six words, lookAt before eye, each holding the
// bits of one float.
void CCommandRecorder::RecordCamera(const float lookAt[3], const float eye[3], int32_t stamp)
{
    RecordCommand(CMessageBlock(kRecordCamera, {FloatBits(lookAt[0]), FloatBits(lookAt[1]), FloatBits(lookAt[2]),
                                                FloatBits(eye[0]), FloatBits(eye[1]), FloatBits(eye[2])}),
                  COMMAND_SENDER_GAME, stamp);
    static_assert(kCameraWords == 6);
}

void CCommandRecorder::RecordControlOtherUnits(bool on, int32_t stamp)
{
    RecordCommand(CMessageBlock(kRecordControlOtherUnits, {on ? 1 : 0}), COMMAND_SENDER_GAME, stamp);
}

void CCommandRecorder::RecordCollisionSwitch(bool on, int32_t stamp)
{
    RecordCommand(CMessageBlock(RECORD_COLLISION_SWITCH, {on ? 1 : 0}), COMMAND_SENDER_GAME, stamp);
}

// offset is the place of the first command; the -1 that FirstCommandOffset returns for a refused
// header is turned down here. The check reads through the whole file, so it has to be set back to
// offset before the replay begins.
bool CCommandRecorder::StartPlayback(const std::string& file, int64_t offset)
{
    auto in = std::make_unique<CFile>();
    if (!in->Open(file, CFile::modeRead | CFile::typeBinary)) {
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" kann nicht ge\xF6" "ffnet werden.\n", file.c_str());
        return false;
    }
    if (offset < 0 || in->Seek(offset, CFile::begin) != offset) {
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" hat keine Position %lld.\n", file.c_str(),
                         static_cast<long long>(offset));
        return false;
    }
    // A damaged record is refused before it runs: cut off halfway, the replay would be another game.
    if (!CheckRecordedCommands(*in) || in->Seek(offset, CFile::begin) != offset)
        return false;
    m_PlaybackFile = std::move(in);
    m_IsPlayingBack = true;
    m_ReplayControlsOtherUnits = false;
    m_SkippedCollisionSwitch.reset();
    m_LastRecordedOrder = -1;
    // This read has to come last: it needs the file and the reset order, and if there is no
    // command to read it calls StopPlayback, which clears the flag set above. The result is true
    // even then.
    m_NextRecordedStamp = ReadRecordedCommand(m_NextRecordedCommand);
    return true;
}

bool CCommandRecorder::CheckRecordedCommands(CFile& file) const
{
    int64_t previous = -1;
    int32_t sameStamp = 0;
    for (;;) {
        int32_t stamp = 0;
        int32_t sender = COMMAND_SENDER_GAME;
        CMessageBlock block;
        int64_t at = 0;
        std::string fault;
        const RecordRead read = ReadRecord(file, previous, stamp, sender, block, at, fault);
        if (read == RecordRead::Bad) {
            Logger().Warning("CHandleManager: Aufzeichnung \"%s\" verworfen, Byte %lld: %s.\n",
                             file.GetFilePath().c_str(), static_cast<long long>(at), fault.c_str());
            return false;
        }
        // A cut tail passes like a clean end: the commands before it are complete, and
        // ReadRecordedCommand logs the cut when the replay gets there.
        if (read != RecordRead::Command)
            return true;
        const int64_t order = StampOrder(stamp);
        // Counts commands in a row with the same stamp: three of them count 1, 2, 3, and the next
        // stamp starts at 1 again. Sender marks are not counted, the switches are.
        sameStamp = order == previous ? sameStamp + 1 : 1;
        previous = order;
        if (sameStamp > kMaxRecordedCommandsPerCall) {
            Logger().Warning("CHandleManager: Aufzeichnung \"%s\" verworfen, Byte %lld: mehr als %d Befehle in einem Schritt.\n",
                             file.GetFilePath().c_str(), static_cast<long long>(at), kMaxRecordedCommandsPerCall);
            return false;
        }
    }
}

void CCommandRecorder::SkipRecordsBefore(int32_t now)
{
    const int64_t order = StampOrder(now);
    // The comparison is strict, so commands stamped exactly now stay for ReplayRecordedCommands.
    // Skipped commands are not executed; only the two switches leave a trace.
    while (m_IsPlayingBack && m_NextRecordedCommand && StampOrder(m_NextRecordedStamp) < order) {
        // The game saved there already stood under the switch as it was then.
        if (m_NextRecordedCommand->Id() == kRecordControlOtherUnits)
            m_ReplayControlsOtherUnits = m_NextRecordedCommand->Param(0) != 0;
        // The last switch passed over wins; an empty value means that none was skipped.
        if (m_NextRecordedCommand->Id() == RECORD_COLLISION_SWITCH)
            m_SkippedCollisionSwitch = m_NextRecordedCommand->Param(0) != 0;
        m_NextRecordedStamp = ReadRecordedCommand(m_NextRecordedCommand);
    }
}

// Returns the stamp and puts the sender in m_NextRecordedSender. A result of 0 does not mark the
// end, because phase 0 of cycle 0 has that stamp too: callers must look at whether out holds a
// command.
int32_t CCommandRecorder::ReadRecordedCommand(std::optional<CMessageBlock>& out)
{
    out.reset();
    m_NextRecordedSender = COMMAND_SENDER_GAME;
    if (!m_PlaybackFile)
        return 0;
    int32_t stamp = 0;
    int32_t sender = COMMAND_SENDER_GAME;
    CMessageBlock block;
    int64_t at = 0;
    std::string fault;
    const RecordRead read = ReadRecord(*m_PlaybackFile, m_LastRecordedOrder, stamp, sender, block, at, fault);
    // End, Cut and Bad all finish the playback, but a normal end is not logged.
    if (read != RecordRead::Command) {
        if (read == RecordRead::Cut)
            Logger().Warning("CHandleManager: Aufzeichnung \"%s\" endet mit einem unvollst\xE4ndigen Befehl.\n",
                             m_PlaybackFile->GetFilePath().c_str());
        else if (read == RecordRead::Bad)
            Logger().Warning("CHandleManager: Aufzeichnung \"%s\" abgebrochen, Byte %lld: %s.\n",
                             m_PlaybackFile->GetFilePath().c_str(), static_cast<long long>(at), fault.c_str());
        StopPlayback();
        return 0;
    }
    m_LastRecordedOrder = StampOrder(stamp);
    m_NextRecordedSender = sender;
    out = std::move(block);
    return stamp;
}

// m_SkippedCollisionSwitch is left alone, so a switch found by SkipRecordsBefore outlasts a record
// that runs out during the skip.
void CCommandRecorder::StopPlayback()
{
    if (m_PlaybackFile)
        m_PlaybackFile->Close();
    m_PlaybackFile.reset();
    m_NextRecordedCommand.reset();
    m_IsPlayingBack = false;
    m_ReplayControlsOtherUnits = false;
}

// Runs every command stamped now and leaves later ones waiting. The control switch only sets
// m_ReplayControlsOtherUnits, the collision switch goes to execute even if its id is listed as
// unrecorded, and other listed commands are passed over.
void CCommandRecorder::ReplayRecordedCommands(int32_t now, const Executor& execute)
{
    if (m_IsPlayingBack && m_NextRecordedCommand && StampOrder(m_NextRecordedStamp) < StampOrder(now)) {
        // Its call has passed: waiting for it would hold back every command after it.
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" abgebrochen: Befehl f\xFC" "r Schritt %08X, jetzt ist %08X.\n",
                         m_PlaybackFile ? m_PlaybackFile->GetFilePath().c_str() : "",
                         static_cast<unsigned>(m_NextRecordedStamp), static_cast<unsigned>(now));
        StopPlayback();
        return;
    }
    int32_t run = 0;
    while (m_IsPlayingBack && m_NextRecordedCommand && m_NextRecordedStamp == now) {
        if (++run > kMaxRecordedCommandsPerCall) {
            Logger().Warning("CHandleManager: Aufzeichnung \"%s\" abgebrochen: mehr als %d Befehle in einem Schritt.\n",
                             m_PlaybackFile ? m_PlaybackFile->GetFilePath().c_str() : "", kMaxRecordedCommandsPerCall);
            StopPlayback();
            return;
        }
        // Moved into a local because execute gets a reference: if it stops the playback, the
        // optional is emptied while the command is still in use.
        const CMessageBlock command = std::move(*m_NextRecordedCommand);
        const int32_t sender = m_NextRecordedSender;
        // Checked again against the recorded sender: what was refused live is refused here.
        if (command.Id() == kRecordControlOtherUnits)
            m_ReplayControlsOtherUnits = command.Param(0) != 0;
        else if (command.Id() == RECORD_COLLISION_SWITCH || !IsUnrecordedCommand(command))
            execute(command, sender);
        // If execute stopped the playback, there is no file left; the read then yields nothing and
        // the loop ends.
        m_NextRecordedStamp = ReadRecordedCommand(m_NextRecordedCommand);
    }
}
