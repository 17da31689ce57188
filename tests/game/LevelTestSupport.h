#pragma once
// Helpers of the level tests: a game folder as scripts/play builds one (the source tree's
// data/ and the built archive beside it), loading a level to its end, the archive text of
// every object, and level services that record what the level asked of them.
#include "core/MemFile.h"
#include "core/ResourceArchive.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/HeadlessWorldView.h"
#include "game/LevelServices.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "support/GameFolder.h"
#include "support/HeadlessModels.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <sstream>
#include <map>
#include <string>
#include <vector>
#include "support/TestPaths.h"

// Opens a level and reads its description to the end; the progress values it reported.
inline std::vector<int32_t> LoadWholeLevel(CGameEngine& engine, const std::string& level, bool* opened = nullptr)
{
    std::vector<int32_t> progress;
    const bool ok = engine.StartLoadingLevel(level, false);
    if (opened)
        *opened = ok;
    if (!ok)
        return progress;
    for (int32_t p = engine.LoadNextWldSection(false); p >= 0; p = engine.LoadNextWldSection(false))
        progress.push_back(p);
    return progress;
}

// A game of a level read whole without a device, with the models' geometry: footprints come
// from the models' boxes, as the headless tools read them.
struct HeadlessLevelGame {
    HeadlessModels models;
    CGameEngine engine;
    explicit HeadlessLevelGame(const std::string& level)
    {
        AttachHeadlessWorldView(engine, models.service);
        LoadWholeLevel(engine, level);
    }
};

// An object's archive text, as a savegame holds it.
inline std::string ArchiveObject(const char* name, CSerializable& object)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    archive.MemberObject(name, object, 0);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// Every object of every list in slot order, each as its archive text.
inline std::string ArchiveAllHandles(CHandleManager& manager)
{
    std::string text;
    for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list)
        for (int32_t slot = 0; slot < manager.Registry().GetCapacity(list); ++slot)
            if (CHandle* handle = manager.Registry().InSlot(list, slot)) {
                CMemFile file;
                CTextArchive archive;
                archive.Attach(&file, false);
                archive.MemberObject("handle", *handle, 0);
                text.append(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
            }
    return text;
}

// Objects of a GUID in a list.
inline int32_t CountObjects(CHandleManager& manager, int32_t list, GUID guid)
{
    int32_t count = 0;
    for (int32_t slot = 0; slot < manager.Registry().GetCapacity(list); ++slot)
        if (const CHandle* handle = manager.Registry().InSlot(list, slot))
            count += handle->GetTypeGUID() == guid ? 1 : 0;
    return count;
}

// Texts of a small text table; no key is held.
class TextTable : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t id) const override
    {
        const auto it = texts.find(id);
        return it == texts.end() ? std::u16string() : it->second;
    }
    bool IsKeyHeld(const char*) const override { return false; }
    std::map<int32_t, std::u16string> texts;
};

class RecordingLevelServices : public ILevelServices {
public:
    bool ExecuteScript(const std::string& file) override
    {
        scripts.push_back(file);
        return true;
    }
    void StartAmbient(const std::string& name, const int32_t (&)[4]) override { ambients.push_back(name); }
    void SetAccountPlayer(int32_t id, const std::u16string& name, int32_t, int32_t, int32_t) override
    {
        accounts[id] = name;
    }
    bool IsMinimapEnabled() override { return false; }

    std::vector<std::string> scripts;
    std::vector<std::string> ambients;
    std::map<int32_t, std::u16string> accounts;
};

#include "LevelGenerator.h"

#include <fstream>
#include <iterator>

inline std::string ReadSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixture level of tests/data/levels/fixture in a game folder of its own: the demo set's
// object types and defaults, the fixture's text files (a test may replace any of them) and its
// terrain written by the level generator.
class FixtureFolder : public GameFolder {
public:
    static constexpr const char* kLevel = "data/levels/fixture/fixture.lvl";
    static constexpr const char* kWld = "data/levels/fixture/fixture.wld";

    explicit FixtureFolder(const std::string& name) : GameFolder(name, false)
    {
        namespace fs = std::filesystem;
        const fs::path data = Scratch().Absolute() / "data";
        fs::create_directories(data / "levels" / "fixture");
        for (const char* sub : {"gifcon", "projects"})
            fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data" / sub, data / sub);
        for (const char* file : {"fixture.lvl", "fixture.wld", "fixture.prj"})
            Write(std::string("data/levels/fixture/") + file,
                  ReadSourceFile(std::string("tests/data/levels/fixture/") + file));
        std::istringstream description(ReadSourceFile("tests/data/levels/fixture/fixture.level"));
        std::string error;
        m_TerrainOk = ParseLevelDescription(description, m_Terrain, error) &&
                      WriteLevelTerrainFiles(m_Terrain, (data / "levels" / "fixture" / "fixture").string());
    }
    bool TerrainOk() const { return m_TerrainOk; }
    const LevelTerrainDescription& Terrain() const { return m_Terrain; }

private:
    LevelTerrainDescription m_Terrain;
    bool m_TerrainOk = false;
};
