#pragma once
// The record target's body: any bytes must replay as whole commands of a sane size or end the
// playback, and every command that runs must be one the executor checks.
#include "harness/DemoWorld.h"
#include "objects/CommandRecordHeader.h"
#include "objects/CommandRecorder.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace fuzzharness {

struct RecordReach {
    bool headerRead = false;
    bool playing = false; // the records passed their check and the first was read
};

inline RecordReach PlayRecord(const uint8_t* data, size_t size, const std::string& path)
{
    RecordReach reach;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const int64_t offset = CommandRecordHeader::FirstCommandOffset(path);
    if (offset < 0)
        return reach;
    reach.headerRead = true;
    CGameEngine game;
    SetUpDemoLevel(game);
    CHandleManager& manager = *game.GetHandleManager();
    // A few objects of two players for the commands to act on.
    for (int32_t i = 0; i < 6; ++i) {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION;
        request.guid = i % 2 ? 5102 : 5101;
        request.handleList = i % 2;
        request.position = Vector3(128.0f * static_cast<float>(4 + i) + 64.0f, 0.0f, 128.0f * 5 + 64.0f);
        manager.CreateHandle(request, "");
    }
    if (!manager.Recording().StartPlayback(path, offset))
        return reach;
    reach.playing = manager.GetRecorder().IsPlayingBack();
    for (int step = 0; step < 16 && manager.GetRecorder().IsPlayingBack(); ++step)
        game.GameTick();
    return reach;
}

} // namespace fuzzharness
