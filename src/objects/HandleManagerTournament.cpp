// The manager's side of the tournament, and the preloading of the models of object types that
// are about to appear.
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/ProjectCatalog.h"
#include "objects/Tournament.h"

void CHandleManagerServices::PreloadModel(GUID guid)
{
    CGameEngine* engine = m_Manager.GetGameEngine();
    const ProjectObjectEntry* entry = engine ? engine->FindObjectType(guid) : nullptr;
    if (!entry)
        return;
    // The model stays in the model manager's cache, which is the point of preloading it; the
    // instance made to load it goes with the ref.
    (void)engine->LoadModel(entry->m_FileName, false);
}
