#pragma once
// The player commands a real-program run recorded (Engine.ini's AUTORECORD 1 writes
// autoplay.rec), handed one by one in recorded order; nothing when the file does not open.
#include <filesystem>
#include <optional>

#include "objects/CommandRecordHeader.h"
#include "objects/CommandRecorder.h"

template <typename Visit>
void ForEachRecordedCommand(const std::filesystem::path& file, Visit&& visit)
{
    CCommandRecorder playback;
    if (!playback.StartPlayback(file.string(), CommandRecordHeader::FirstCommandOffset(file.string())))
        return;
    std::optional<CMessageBlock> command;
    // The end of the file gives no command.
    for (playback.ReadRecordedCommand(command); command; playback.ReadRecordedCommand(command))
        visit(*command);
}
