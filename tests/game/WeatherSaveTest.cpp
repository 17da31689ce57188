// The weather a savegame carries comes back with the loaded game: the world rains again and the
// rain is heard, and a clear sky stays silent.
#include <gtest/gtest.h>

#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/HandleManager.h"

namespace {

class HeardRain : public IGameFeedback {
public:
    int32_t StartSoundEvent(const std::string& name) override
    {
        started.push_back(name);
        return int32_t(started.size());
    }
    std::vector<std::string> started;
};

std::string SaveWeatherEngine(CGameEngine& engine)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    archive.MemberObject("m_GameEngine", engine, 0);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

bool LoadWeatherEngine(const std::string& text, CGameEngine& engine)
{
    CMemFile file(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    CTextArchive archive;
    if (!archive.Attach(&file, true))
        return false;
    archive.MemberObject("m_GameEngine", engine, 0);
    return !archive.HasLoadFailed();
}

}  // namespace

TEST(WeatherSave, TheSavedWeatherComesBackWithTheLoadedGame)
{
    const struct {
        int32_t weather;
        bool on;
        std::vector<std::string> heard;
    } rows[] = {{1, true, {"SFX_REGEN"}}, {2, true, {}}, {0, false, {}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.weather);
        CGameEngine engine;
        engine.SetWeather(row.weather);
        const std::string saved = SaveWeatherEngine(engine);

        HeardRain heard;
        CGameEngine loaded;
        loaded.GetHandleManager()->SetGameFeedback(&heard);
        ASSERT_TRUE(LoadWeatherEngine(saved, loaded));
        EXPECT_EQ(loaded.GetWeather(), row.weather);
        EXPECT_EQ(loaded.IsWeatherOn(), row.on);
        EXPECT_EQ(heard.started, row.heard);
        loaded.GetHandleManager()->SetGameFeedback(nullptr);
    }
}
