#pragma once
// The billboard part of an effect: a stack of textured quads ("layers") at one point, each
// with its own timing (start delay, duration, pause, loop), texture animation and seven
// curves of 100 values (size factors, offsets, rotation, fading). A layer faces the camera or
// lies flat in the ground plane (DIRECTIONAL).
#include "render/effects/Effect.h"

#include <vector>

struct TextureEntry;
class CBillboardEffectTemplate;

enum EBillboardCurve : int32_t {
    CURVE_XSCALE,
    CURVE_YSCALE,
    CURVE_XMOVE,
    CURVE_YMOVE,
    CURVE_ROTATION,
    CURVE_FADING,
    CURVE_MOVEUD,
    CURVE_COUNT,
};

// More texture names than a layer can sensibly animate through are refused.
inline constexpr int32_t BILLBOARD_MAX_TEXTURES = 64;

class CBillboardLayerTemplate {
public:
    explicit CBillboardLayerTemplate(CBillboardEffectTemplate* owner);
    void SetTextureCount(int32_t n);
    void SetTexture(int32_t index, const std::string& name);

    CBillboardEffectTemplate* m_Owner;
    std::string Name = "layer";
    std::vector<std::string> TextureNames;
    std::vector<TextureEntry*> Textures;
    int32_t HalfWidth = 64, HalfHeight = 64;
    int32_t Loop = 1, BlendAlpha = 0;
    Vector3 Offset;
    float Start = 0.0f, Duration = 1.0f, Pause = 0.0f;
    float Colour[3] = {255.0f, 255.0f, 255.0f};
    EffectCurve Curves[CURVE_COUNT];
    int32_t RotOff = 0, Directional = 0;
    float XAngle = 0.0f, ZAngle = 0.0f;
};

class CBillboardEffectTemplate : public CSubEffectTemplate {
public:
    explicit CBillboardEffectTemplate(CEffectTemplate* owner) : CSubEffectTemplate(owner, SUBEFFECT_BILLBOARD, "billboard-effect") {}
    Vector3 Position;
    std::vector<std::unique_ptr<CBillboardLayerTemplate>> Layers;
};

class CBillboardEffect;

class CBillboardLayer {
public:
    CBillboardLayer(CBillboardEffect* owner, const CBillboardLayerTemplate* tmpl);
    // Still running (waiting, showing, pausing or looping).
    bool Update(float t);
    void Render();
    float Value(int32_t curve) const { return m_Template->Curves[curve].Sample(m_KeyA, m_KeyB, m_Fraction); }

    const CBillboardLayerTemplate* m_Template;
    bool m_Visible = false;
    float m_Elapsed = 0.0f, m_LastTime = 0.0f;
    float m_Width = 64.0f, m_Height = 64.0f;
    int32_t m_KeyA = 0, m_KeyB = 0;
    float m_Fraction = 0.0f;
    int32_t m_TextureIndex = 0;
    float m_KeyRate = 0.0f, m_TextureRate = 0.0f;

private:
    void RenderDirectional();
    // The quad's centre before the curve offsets, in world space.
    Vector3 Centre() const;
    uint32_t Colour() const;
    void SetTexture() const;
    CBillboardEffect* m_Owner;
};

class CBillboardEffect : public CSubEffect {
public:
    CBillboardEffect(CEffect* effect, CBillboardEffectTemplate* tmpl) : CSubEffect(effect, tmpl, SUBEFFECT_BILLBOARD) {}
    void BuildLayers();
    void Start(int32_t startMs) override;
    int32_t Stop() override;
    int32_t GetActiveCount() const override { return m_Active ? int32_t(m_Layers.size()) : 0; }
    void ApplyScale(float f) override;
    void ApplyTemplateScale(float f) override;
    void Update(float t) override;
    void Render() override;
    bool Parse(const PefLineSource& nextLine) override;
    bool Write(std::string& out) const override;

    CBillboardEffectTemplate& Tmpl() const { return *static_cast<CBillboardEffectTemplate*>(m_Template); }
    CEffect* GetEffect() const { return m_Effect; }
    const std::vector<std::unique_ptr<CBillboardLayer>>& GetLayers() const { return m_Layers; }

private:
    bool ParseLayer(CBillboardLayerTemplate& layer, const PefLineSource& nextLine);
    std::vector<std::unique_ptr<CBillboardLayer>> m_Layers;
};
