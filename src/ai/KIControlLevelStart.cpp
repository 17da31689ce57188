// CKIControl: what the level start asks of the AI control.
#include "ai/KIControl.h"

#include "core/EngineFile.h"

#include <algorithm>

bool CKIControl::LoadModuleDatabase(const std::string& file)
{
    // The file object is local, so only the result of opening it outlives the call.
    CEngineFile database;
    m_ModuleDatabaseLoaded = database.Open(file);
    return m_ModuleDatabaseLoaded;
}

void CKIControl::CreateEngine(int32_t player)
{
    // A second call for the same player adds nothing, which keeps the player list free of
    // duplicates.
    if (!HasEngine(player))
        m_EnginePlayers.push_back(player);
}

bool CKIControl::HasEngine(int32_t player) const
{
    return std::find(m_EnginePlayers.begin(), m_EnginePlayers.end(), player) != m_EnginePlayers.end();
}

void CKIControl::RunModuleToEnd(int32_t player, int32_t moduleId, const std::vector<int32_t>& params)
{
    // Only queued here; the last field is true for a run to the end and false in
    // StartModuleWithParams.
    m_ModuleStarts.push_back({player, moduleId, params, true});
}

void CKIControl::StartModuleWithParams(int32_t player, int32_t moduleId, const std::vector<int32_t>& params)
{
    m_ModuleStarts.push_back({player, moduleId, params, false});
}
