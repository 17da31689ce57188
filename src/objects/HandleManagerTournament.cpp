// The manager's side of the tournament, and the preloading of the models of object types that
// are about to appear.
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/ProjectCatalog.h"
#include "objects/Tournament.h"

void CHandleManager::PreloadModel(GUID guid)
{
    CGameEngine* engine = GetGameEngine();
    const ProjectObjectEntry* entry = engine ? engine->FindObjectType(guid) : nullptr;
    if (!entry)
        return;
    // The model stays in the model manager's cache, which is the point of preloading it; the
    // instance made to load it goes with the ref.
    (void)engine->LoadModel(entry->m_FileName, false);
}

void CHandleManager::DrawTournamentEliteUnits(int32_t list) { m_Tournament->Draw(list); }

bool CHandleManager::GetTournamentEliteUnit(int32_t slot, int32_t list, GUID& guid, int32_t& price) const
{
    return m_Tournament->GetEliteUnit(slot, list, guid, price);
}

void CHandleManager::MarkEliteUnitTaken(GUID guid) { m_Tournament->MarkTaken(guid); }
void CHandleManager::TickTournament(int32_t ms) { m_Tournament->Tick(ms); }
