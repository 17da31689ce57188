#pragma once
// CRandomMap: the random-map driver between the generator and the game start. It owns the
// generator and the placed objects, holds the lights and fog the script gives the game, knows
// which players have a start, and drives the loading screen: generation fills it from 0 to 50
// percent, making the objects from 50 to 100.
//
// The simulation shows no screen: the loading screen is reached through IRandomMapProgress,
// which the program fills in; without one nothing is shown.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/randommap/RandomMapGenerator.h"
#include "world/randommap/RandomMapObject.h"
#include "world/randommap/RandomMapRecords.h"
#include "world/randommap/RandomMapTerrain.h"

class IRandomMapProgress {
public:
    virtual ~IRandomMapProgress() = default;
    virtual void OpenLoadingScreen(const std::string& description) = 0;
    virtual void ShowLoadProgress(int32_t percent) = 0;
};

class CRandomMap {
public:
    CRandomMap(CRandomMapTerrain* terrain, CProjectCatalog* catalog, IModelService* models,
               IRandomMapProgress* progress = nullptr);
    virtual ~CRandomMap();
    CRandomMap(const CRandomMap&) = delete;
    CRandomMap& operator=(const CRandomMap&) = delete;

    bool Run(const std::string& scriptPath, int32_t players, int32_t seed, const std::string& defines,
             bool placeObjects);
    bool IsPlayerPresent(int32_t player) const;
    void AddObject(std::unique_ptr<CRandomMapObject> object);
    void ClearObjects();
    const std::vector<std::unique_ptr<CRandomMapObject>>& Objects() const { return m_Objects; }

    void OpenLoadingScreen(int32_t total);
    void ShowProgress(int32_t step);
    void StartObjectProgress(int32_t count);

    CRandomMapGenerator& Generator() { return *m_Generator; }
    const CRandomMapGenerator& Generator() const { return *m_Generator; }
    const RandomMapFog& GetFog() const { return m_Fog; }
    // The script's blocks fill these.
    RandomMapLight& ObjectLight() { return m_ObjectLight; }
    const RandomMapLight& ObjectLight() const { return m_ObjectLight; }
    RandomMapShadowLight& ShadowLight() { return m_ShadowLight; }
    const RandomMapShadowLight& ShadowLight() const { return m_ShadowLight; }
    RandomMapFog& Fog() { return m_Fog; }

private:
    RandomMapLight m_ObjectLight;
    RandomMapShadowLight m_ShadowLight;
    RandomMapFog m_Fog;
    std::vector<std::unique_ptr<CRandomMapObject>> m_Objects;
    std::unique_ptr<CRandomMapGenerator> m_Generator;
    IRandomMapProgress* m_Progress;
    std::array<uint8_t, 8> m_PlayerPresent{};
    bool m_NoLoadingScreen = false;
    int32_t m_LastPercent = 0;
    int32_t m_PercentBase = 0;
    float m_PercentPerStep = 0.0f;
};
