#pragma once
// The terrain's view of the level's project catalogue: ground colours and the tile textures,
// loaded through the render device's texture cache. Without a device no texture loads and the
// terrain works headless as before.
#include "render/terrain/TerrainServices.h"

class CProjectCatalog;
class CRenderDevice;

class CGameTerrainCatalog : public ITerrainCatalog {
public:
    CGameTerrainCatalog(const CProjectCatalog& catalog, CRenderDevice* device) : m_Catalog(catalog), m_Device(device) {}
    bool GetColorDiffuse(int32_t guid, uint32_t& colour) const override;
    TextureEntry* LoadTexture(int32_t guid) override;
    void ReleaseTexture(TextureEntry* texture) override;
    TextureEntry* LoadTextureFile(const std::string& name) override;
    int32_t GetTextureGroup(int32_t guid) const override;

private:
    const CProjectCatalog& m_Catalog;
    CRenderDevice* m_Device;
};
