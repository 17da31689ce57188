#pragma once
// CEffectManager: reads every .pef effect file once into a template (cached by lower-cased
// name), hands out running effects of it, records the three state blocks all effect parts draw
// with, and holds the textures the parts use. One per running world; the running game reaches
// it through GetEffectManager while a world exists.
//
// Without a device (headless tests, tools) effects still load, run and count their particles;
// they only draw nothing.
#include "render/effects/Effect.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CModelManager;
class CRenderDevice;
struct TextureEntry;

inline constexpr const char* EFFECT_STATE_ADDITIVE = "eff_billboard";
inline constexpr const char* EFFECT_STATE_ALPHA = "eff_billboard_alpha";
inline constexpr const char* EFFECT_STATE_OBJECTS = "eff_objects";

class CEffectManager {
public:
    CEffectManager() = default;
    ~CEffectManager();
    CEffectManager(const CEffectManager&) = delete;
    CEffectManager& operator=(const CEffectManager&) = delete;

    // Stores both and records the three state blocks; again after every device reset.
    void CreateStateBlocks(CRenderDevice* device, CModelManager* models);
    // A new, not yet started effect of the file; null when the file cannot be opened.
    std::unique_ptr<CEffect> GetEffect(const std::string& fileName, bool advance);
    // The same from lines already at hand (the fuzz target and the tests read from memory).
    std::unique_ptr<CEffect> GetEffectFromLines(const std::string& fileName, bool advance, const PefLineSource& nextLine);
    // A new effect of an already loaded template; null for a name not loaded yet.
    std::unique_ptr<CEffect> InstantiateEffect(const std::string& fileName);
    // An empty template appended to the list and an effect of it.
    std::unique_ptr<CEffect> NewEffect();

    CRenderDevice* GetDevice() const { return m_Device; }
    CModelManager* GetModelManager() const { return m_Models; }
    // A texture of the device's cache, held until the manager goes; null without a device or
    // when the texture is not found.
    TextureEntry* GetTexture(const std::string& name);
    size_t GetTemplateCount() const { return m_Templates.size(); }

private:
    CEffectTemplate* FindTemplate(const std::string& lowerName) const;
    void ReleaseTextures();

    CRenderDevice* m_Device = nullptr;
    CModelManager* m_Models = nullptr;
    std::vector<std::unique_ptr<CEffectTemplate>> m_Templates;
    std::map<std::string, TextureEntry*> m_Textures;
};

// The running world's manager; null while no world exists.
CEffectManager* GetEffectManager();
void SetEffectManager(CEffectManager* manager);
// The form an effect name takes as a template key.
std::string EffectKey(const std::string& fileName);
