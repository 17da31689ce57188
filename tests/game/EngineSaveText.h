#pragma once
// A game engine saved to savegame text in memory and loaded back, for the tests of what a
// savegame carries.
#include <cstdint>
#include <string>

#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"

inline std::string SaveEngine(CGameEngine& engine)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    archive.MemberObject("m_GameEngine", engine, 0);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// False when the text is no archive or the engine refused it.
inline bool LoadEngine(const std::string& text, CGameEngine& engine)
{
    std::string data = text;
    CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
    CTextArchive archive;
    if (!archive.Attach(&file, true))
        return false;
    archive.MemberObject("m_GameEngine", engine, 0);
    return !archive.HasLoadFailed();
}
