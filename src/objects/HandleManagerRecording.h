#pragma once
// CHandleManagerRecording: the handle manager's side of the command record. Starting a
// recording or a playback installs the tick services that record the moving camera and replay
// the due commands; the records themselves are the command recorder's (CommandRecorder.h).
//
// Threads: game thread only.
#include "objects/CommandRecordHeader.h"
#include "objects/PlayerCommandIds.h"

#include <cstdint>
#include <string>

class CHandleManager;
class CMessageBlock;

class CHandleManagerRecording {
public:
    explicit CHandleManagerRecording(CHandleManager& manager) : m_Manager(manager) {}
    CHandleManagerRecording(const CHandleManagerRecording&) = delete;
    CHandleManagerRecording& operator=(const CHandleManagerRecording&) = delete;

    // The header comes from the caller that knows the session. Each moving camera is recorded.
    bool StartRecording(const std::string& file, int32_t flushMode, const CommandRecordHeader& header);
    void RecordCommand(const CMessageBlock& command, int32_t sender = COMMAND_SENDER_GAME);
    void RecordCamera(const float lookAt[3], const float eye[3]);
    // The developer's switch of the units' collision pairs; a change goes into a running record.
    void SwitchCollisions(bool on);
    // offset: the first record, after the header the caller read.
    bool StartPlayback(const std::string& file, int64_t offset);
    // A game loaded during a playback: the tick counter stays; records that ran before the save
    // are passed over.
    bool ContinuePlayback(const std::string& file, int64_t offset);

private:
    CHandleManager& m_Manager;
};
