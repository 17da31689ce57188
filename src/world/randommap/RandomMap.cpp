/*
 * Runs the generator and serves as its driver: Run starts Generate, which calls back to clear old
 * objects and report progress. Steps become percentages here, and the progress interface hears
 * only of changes.
 */
#include "world/randommap/RandomMap.h"

#include "core/Logger.h"

namespace {
constexpr const char* kLoadingScreen = "data/gifcon/randommap.ldg";
}

CRandomMap::CRandomMap(CRandomMapTerrain* terrain, CProjectCatalog* catalog, IModelService* models,
                       IRandomMapProgress* progress)
    : m_Generator(std::make_unique<CRandomMapGenerator>(terrain, catalog, models)), m_Progress(progress)
{
    m_Generator->SetDriver(this);
}

// Members die in reverse order of declaration, which would take the generator before the objects,
// hence the explicit order here.
CRandomMap::~CRandomMap()
{
    // The objects clear their footprints in the terrain the generator works on: they go first.
    m_Objects.clear();
    m_Generator.reset();
}

bool CRandomMap::Run(const std::string& scriptPath, int32_t players, int32_t seed, const std::string& defines,
                     bool placeObjects)
{
    // Without objects to place, the run stays silent.
    m_NoLoadingScreen = !placeObjects;
    for (int32_t p = 0; p < players && p < 8; ++p)
        m_PlayerPresent[static_cast<size_t>(p)] = 1;
    return m_Generator->Generate(scriptPath, players, seed, defines, placeObjects);
}

bool CRandomMap::IsPlayerPresent(int32_t player) const
{
    return player >= 0 && player <= 7 && m_PlayerPresent[static_cast<size_t>(player)] != 0;
}

// The object must not be null. An owner outside 0..7 marks no player as present.
void CRandomMap::AddObject(std::unique_ptr<CRandomMapObject> object)
{
    if (object->Owner() >= 0 && object->Owner() < 8)
        m_PlayerPresent[static_cast<size_t>(object->Owner())] = 1;
    m_Objects.push_back(std::move(object));
}

void CRandomMap::ClearObjects()
{
    m_Objects.clear();
}

void CRandomMap::OpenLoadingScreen(int32_t total)
{
    if (m_NoLoadingScreen)
        return;
    m_LastPercent = 0;
    m_PercentBase = 0;
    // Generation gets half the bar: 20 steps give 2.5 percent each, so step 3 shows 7 after
    // truncation.
    m_PercentPerStep = total > 0 ? 50.0f / static_cast<float>(total) : 0.0f;
    if (m_Progress)
        m_Progress->OpenLoadingScreen(kLoadingScreen);
}

void CRandomMap::ShowProgress(int32_t step)
{
    if (m_NoLoadingScreen)
        return;
    const int32_t percent = static_cast<int32_t>(static_cast<float>(step) * m_PercentPerStep) + m_PercentBase;
    if (percent == m_LastPercent)
        return;
    m_LastPercent = percent;
    if (m_Progress)
        m_Progress->ShowLoadProgress(percent);
}

void CRandomMap::StartObjectProgress(int32_t count)
{
    // Steps count from the start of this phase: with 10 objects, step 4 shows 50 + 20 = 70.
    m_PercentBase = m_LastPercent = 50;
    m_PercentPerStep = count > 0 ? 50.0f / static_cast<float>(count) : 0.0f;
}
