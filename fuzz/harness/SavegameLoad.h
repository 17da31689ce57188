#pragma once
// The savegame target's body: any bytes must load into a game or be refused, never read or
// write outside a buffer, never make an object in a slot that is not there.
#include "core/CompressedFile.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "harness/DemoWorld.h"

#include <cstddef>
#include <cstdint>

namespace fuzzharness {

struct SavegameReach {
    bool archiveRead = false; // the archive took the bytes as a savegame
    bool loaded = false;      // the game's Serialize read it without a failure
    int32_t objects = 0;      // objects the handle manager's Serialize made
};

inline SavegameReach LoadSavegame(const uint8_t* data, size_t size)
{
    SavegameReach reach;
    CMemFile carrier(data, static_cast<uint32_t>(size));
    CCompressedFile file;
    if (!file.OpenOn(carrier, 0, "fuzz.sav"))
        return reach;
    CTextArchive archive;
    archive.SetLoadLimits(1u << 22, 200000);
    if (!archive.Attach(&file, true))
        return reach;
    reach.archiveRead = true;
    CGameEngine game;
    SetUpDemoLevel(game);
    archive.SetContext<CGameEngine>(&game);
    archive.MemberObject("m_GameEngine", game, 0);
    reach.loaded = !archive.HasLoadFailed();
    for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list)
        reach.objects += game.GetHandleManager()->Registry().GetCount(list);
    // A game that loaded runs on.
    if (reach.loaded)
        for (int step = 0; step < 4; ++step)
            game.GameTick();
    return reach;
}

} // namespace fuzzharness
