// The weather a savegame carries comes back with the loaded game: the world rains again and the
// rain is heard, and a clear sky stays silent; the whole map's ambient sounds start again.
#include <gtest/gtest.h>

#include "EngineSaveText.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "LevelTestSupport.h"
#include "support/GameEngineProbe.h"

namespace {

class HeardRain : public IGameFeedback {
public:
    int32_t StartSoundEvent(const std::string& name) override
    {
        started.push_back(name);
        // The number handed back is the count of sounds so far, so the first is 1 and no two are
        // alike.
        return int32_t(started.size());
    }
    std::vector<std::string> started;
};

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
        const std::string saved = SaveEngine(engine);

        HeardRain heard;
        CGameEngine loaded;
        loaded.GetHandleManager()->GetEconomy().SetFeedback(&heard);
        ASSERT_TRUE(LoadEngine(saved, loaded));
        EXPECT_EQ(loaded.GetWeather(), row.weather);
        EXPECT_EQ(loaded.IsWeatherOn(), row.on);
        EXPECT_EQ(heard.started, row.heard);
        loaded.GetHandleManager()->GetEconomy().SetFeedback(nullptr);
    }
}

TEST(WeatherSave, TheWholeMapsAmbientSoundsStartAgainInTheLoadedGame)
{
    const std::vector<std::list<std::string>> rows = {{"wind", "wasser"}, {}};
    // The empty row shows that loading starts no ambient sound of its own accord.
    for (const auto& ambients : rows) {
        SCOPED_TRACE(ambients.size());
        CGameEngine engine;
        GameEngineProbe(engine).m_GlobalAmbientList = ambients;
        const std::string saved = SaveEngine(engine);

        RecordingLevelServices services;
        CGameEngine loaded;
        loaded.SetLevelServices(&services);
        ASSERT_TRUE(LoadEngine(saved, loaded));
        EXPECT_EQ(GameEngineProbe(loaded).m_GlobalAmbientList, ambients);
        // Equal lists mean that both sounds were started once and in the saved order.
        EXPECT_EQ(services.ambients, std::vector<std::string>(ambients.begin(), ambients.end()));
        loaded.SetLevelServices(nullptr);
    }
}
