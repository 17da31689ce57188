/*
 * Resolves the terrain's GUIDs in the project catalogue and fetches the pictures behind them
 * through the device's texture cache. Colour and group lookups need no device, while both loaders
 * return null without one. References handed out by the loaders go back through ReleaseTexture.
 */
#include "render/terrain/GameTerrainCatalog.h"

#include <algorithm>

#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "objects/ProjectCatalog.h"

namespace {

// Full mip chains for the ground: it is seen from far away.
constexpr int32_t kAllLevels = 0;

}  // namespace

bool CGameTerrainCatalog::GetColorDiffuse(int32_t guid, uint32_t& colour) const
{
    const ProjectColorEntry* entry = m_Catalog.GetColorEntry(GUID(guid));
    // An unknown GUID leaves colour untouched, so the caller must test the result before using it.
    if (!entry)
        return false;
    colour = entry->m_Diffuse;
    return true;
}

TextureEntry* CGameTerrainCatalog::LoadTexture(int32_t guid)
{
    const ProjectTextureEntry* entry = m_Catalog.GetTextureEntry(GUID(guid));
    if (!entry || !m_Device || !m_Device->GetD3DDevice())
        return nullptr;
    // Catalogue paths are written with backslashes.
    std::string name = entry->m_FileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    return m_Device->GetTextureCache().GetTexture(name, false, kAllLevels, 0);
}

TextureEntry* CGameTerrainCatalog::LoadTextureFile(const std::string& name)
{
    if (!m_Device || !m_Device->GetD3DDevice())
        return nullptr;
    return m_Device->GetTextureCache().GetTexture(name, false, kAllLevels, 0);
}

void CGameTerrainCatalog::ReleaseTexture(TextureEntry* texture)
{
    // Null is accepted, so the result of a failed load can be passed here unchecked.
    if (texture && m_Device)
        m_Device->GetTextureCache().ReleaseTexture(texture);
}

int32_t CGameTerrainCatalog::GetTextureGroup(int32_t guid) const
{
    const ProjectTextureEntry* entry = m_Catalog.GetTextureEntry(GUID(guid));
    // An unknown GUID gives 0, the value that the chunk layers treat as no group.
    return entry ? int32_t(entry->m_GroupID) : 0;
}
