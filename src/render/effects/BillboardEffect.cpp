/*
 * Plays the billboard part of an effect by turning each layer template into a running quad with
 * its own clock. CBillboardEffect::Update passes the effect's time to every layer, which picks two
 * neighbouring curve keys, a blend fraction and a texture index; Render then samples the curves
 * with these, so it shows the state of the last Update. Layers read curves, colours and textures
 * straight from the template but copy size and rates when built, so a change to those in the
 * template needs BuildLayers. The template must outlive its layers.
 */
#include "render/effects/BillboardEffect.h"

#include "core/PathFunctions.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureEntry.h"
#include "render/effects/EffectManager.h"

#include <cmath>

namespace {
// Rows must follow EBillboardCurve, as the constructor picks them by curve number. The third
// column is the neutral value: 1 for the size factors, 0 for movement and rotation, 255 for
// fading.
const float kCurveDefaults[CURVE_COUNT][3] = {
    {0.0f, 2.0f, 1.0f},     {0.0f, 2.0f, 1.0f},     {-20.0f, 20.0f, 0.0f}, {-20.0f, 20.0f, 0.0f},
    {-360.0f, 360.0f, 0.0f}, {0.0f, 255.0f, 255.0f}, {-20.0f, 20.0f, 0.0f},
};
const float kU[6] = {0, 1, 1, 0, 0, 1}, kV[6] = {0, 0, 1, 1, 0, 1};
// Two triangles sharing a diagonal. Corners sit at -1 and 1, so the size they are multiplied with
// is half the quad's edge.
const float kX[6] = {-1, 1, 1, -1, -1, 1}, kY[6] = {1, 1, -1, -1, 1, -1};

CEffectManager* ManagerOf(CBillboardEffectTemplate* owner)
{
    return owner && owner->m_Owner ? owner->m_Owner->m_Manager : nullptr;
}
} // namespace

CBillboardLayerTemplate::CBillboardLayerTemplate(CBillboardEffectTemplate* owner) : m_Owner(owner)
{
    for (int32_t c = 0; c < CURVE_COUNT; ++c)
        Curves[c].Fill(kCurveDefaults[c][0], kCurveDefaults[c][1], kCurveDefaults[c][2]);
}

// Drops the names, textures and size set before, so it has to run ahead of SetTexture. n must not
// be negative, since it is cast to size_t.
void CBillboardLayerTemplate::SetTextureCount(int32_t n)
{
    TextureNames.assign(size_t(n), std::string());
    Textures.assign(size_t(n), nullptr);
    HalfWidth = HalfHeight = 64;
}

void CBillboardLayerTemplate::SetTexture(int32_t index, const std::string& name)
{
    if (index < 0 || index >= int32_t(Textures.size()))
        return;
    TextureNames[size_t(index)] = name;
    // The converted name is the one kept, so the lookup below and a later Write both use it.
    MakeLowerUmlaut(TextureNames[size_t(index)]);
    CEffectManager* manager = ManagerOf(m_Owner);
    TextureEntry* entry = manager ? manager->GetTexture(TextureNames[size_t(index)]) : nullptr;
    Textures[size_t(index)] = entry;
    uint32_t w = 0, h = 0;
    // Only texture 0 sets the size, and its full size becomes the half size: a 64 x 32 texture
    // gives a quad of 128 x 64 before the scale curves.
    if (index == 0 && entry && entry->texture && manager->GetDevice()->GetTextureSize(0, entry->texture, w, h)) {
        HalfWidth = int32_t(w);
        HalfHeight = int32_t(h);
    }
}

// ---- layer ----

CBillboardLayer::CBillboardLayer(CBillboardEffect* owner, const CBillboardLayerTemplate* tmpl)
    : m_Template(tmpl), m_Owner(owner)
{
    m_Width = float(tmpl->HalfWidth);
    m_Height = float(tmpl->HalfHeight);
    // Keys per second: the last key has index 99, so a duration of 2 s gives 49.5. A duration of
    // zero never reaches the showing branch of Update, and the test avoids the division.
    m_KeyRate = tmpl->Duration > 0.0f ? 99.0f / tmpl->Duration : 0.0f;
    m_TextureRate = tmpl->Duration > 0.0f ? float(tmpl->Textures.size()) / tmpl->Duration : 0.0f;
}

bool CBillboardLayer::Update(float t)
{
    const CBillboardLayerTemplate& tmpl = *m_Template;
    // Zero marks a layer not ticked since Start. Its first step then has length zero, so the start
    // offset, which is already in m_Elapsed and also part of t, is not counted twice.
    if (m_LastTime == 0.0f)
        m_LastTime = t;
    m_Elapsed += t - m_LastTime;
    m_LastTime = t;
    if (m_Elapsed < tmpl.Start) {
        m_Visible = false;
        return true;
    }
    const float l = m_Elapsed - tmpl.Start;
    if (l < tmpl.Duration) {
        m_Visible = true;
        // With a duration of 2 s, l = 0.5 gives f = 24.75: keys 24 and 25 with fraction 0.75. On a
        // whole f both keys are the same.
        const float f = l * m_KeyRate;
        m_KeyA = int32_t(std::floor(f));
        m_KeyB = int32_t(std::ceil(f));
        m_Fraction = f - float(m_KeyA);
        // Rounding at the very end of the duration must not index past the curve, so such a step
        // falls back to the first keys.
        if (m_KeyB > EFFECT_CURVE_POINTS - 1 || m_KeyA < 0) {
            m_KeyA = 0;
            m_KeyB = 1;
            m_Fraction = 0.0f;
        }
        m_TextureIndex = int32_t(l * m_TextureRate);
        return true;
    }
    if (l - tmpl.Duration < tmpl.Pause) {
        m_Visible = false;
        return true;
    }
    // Rewinds to Start instead of zero, so the start delay is waited out once and not in each
    // round. The keys are picked anew on the next Update.
    if (tmpl.Loop) {
        m_Elapsed = tmpl.Start;
        return true;
    }
    m_Visible = false;
    return false;
}

Vector3 CBillboardLayer::Centre() const
{
    const CEffect& effect = *m_Owner->GetEffect();
    Vector3 centre = m_Owner->Tmpl().Position;
    centre += m_Template->Offset;
    // Position and offset turn about the effect's origin, so this has to come before the effect's
    // position is added.
    if (effect.GetRotationY() != 0.0f && centre != Vector3())
        Vec3TransformCoord(centre, Vector3(centre), effect.GetRotationMatrix());
    centre += effect.GetPosition();
    return centre;
}

uint32_t CBillboardLayer::Colour() const
{
    const float alpha = Value(CURVE_FADING);
    const float* c = m_Template->Colour;
    // Cuts to a whole number and keeps the low 8 bits, so values belong in 0..255: 256 would wrap
    // to 0.
    auto byte = [](float v) { return uint32_t(int32_t(v)) & 0xFFu; };
    return byte(alpha) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

void CBillboardLayer::SetTexture() const
{
    CRenderDevice* device = m_Owner->GetEffect()->GetManager()->GetDevice();
    IGfxDevice* d = device ? device->GetD3DDevice() : nullptr;
    if (!d)
        return;
    const auto& textures = m_Template->Textures;
    TextureEntry* entry = nullptr;
    if (!textures.empty())
        entry = textures[size_t(std::clamp<int32_t>(m_TextureIndex, 0, int32_t(textures.size()) - 1))];
    d->SetTexture(0, entry ? entry->texture : nullptr);
}

void CBillboardLayer::Render()
{
    if (!m_Visible)
        return;
    if (m_Template->Directional) {
        RenderDirectional();
        return;
    }
    CRenderDevice* device = m_Owner->GetEffect()->GetManager()->GetDevice();
    if (!device)
        return;
    Vector3 g;
    // CEffect::Render has set the device's world and view to identity. The centre is therefore
    // taken to view space here, and corners added in x and y face the camera.
    Vec3TransformCoord(g, Centre(), m_Owner->GetEffect()->GetWorldView());
    g.x += Value(CURVE_XMOVE);
    g.y += Value(CURVE_YMOVE);
    const uint32_t colour = Colour();
    const float w = Value(CURVE_XSCALE) * m_Width, h = Value(CURVE_YSCALE) * m_Height;
    const float rot = Value(CURVE_ROTATION);
    const float s = std::sin(rot), co = std::cos(rot);
    const Vector3& off = m_Template->Offset;
    ColouredVertex v[6];
    for (int k = 0; k < 6; ++k) {
        float x = kX[k] * w, y = kY[k] * h;
        // With RotOff the offset is added before the turn and taken off after it, so the quad
        // swings round a point instead of spinning in place. With off.x = 10, half a turn moves
        // its middle by -20.
        if (m_Template->RotOff) {
            x += off.x;
            y += off.y;
        }
        float rx = x * co - y * s, ry = x * s + y * co;
        if (m_Template->RotOff) {
            rx -= off.x;
            ry -= off.y;
        }
        v[k] = {g.x + rx, g.y + ry, g.z, colour, 0, kU[k], kV[k]};
    }
    SetTexture();
    device->DrawTriangleList(v, 6);
}

void CBillboardLayer::RenderDirectional()
{
    const CEffect& effect = *m_Owner->GetEffect();
    CRenderDevice* device = effect.GetManager()->GetDevice();
    if (!device)
        return;
    Vector3 centre = Centre();
    // The quad lies in the x/z plane, so YMOVE goes along z and MOVEUD supplies the height.
    Vector3 shift(Value(CURVE_XMOVE), Value(CURVE_MOVEUD), Value(CURVE_YMOVE));
    if (effect.GetRotationY() != 0.0f)
        Vec3TransformCoord(shift, Vector3(shift), effect.GetRotationMatrix());
    centre += shift;
    const uint32_t colour = Colour();
    const float w = Value(CURVE_XSCALE) * m_Width, h = Value(CURVE_YSCALE) * m_Height;
    Matrix4 layerRotation, turn;
    Mat4RotationY(layerRotation, Value(CURVE_ROTATION));
    // The effect's rotation first, then the layer's own.
    Mat4Multiply(turn, layerRotation, effect.GetRotationMatrix());
    Matrix4 tilt;
    const bool tilted = m_Template->XAngle != 0.0f || m_Template->ZAngle != 0.0f;
    if (tilted) {
        Matrix4 rx, rz;
        Mat4RotationX(rx, m_Template->XAngle);
        Mat4RotationZ(rz, m_Template->ZAngle);
        Mat4Multiply(tilt, rx, rz);
    }
    const Vector3& off = m_Template->Offset;
    ColouredVertex v[6];
    for (int k = 0; k < 6; ++k) {
        Vector3 corner(kX[k] * w, 0.0f, kY[k] * h);
        if (m_Template->RotOff)
            corner += off;
        Vec3TransformCoord(corner, Vector3(corner), turn);
        if (m_Template->RotOff)
            corner -= off;
        if (tilted)
            Vec3TransformCoord(corner, Vector3(corner), tilt);
        v[k] = {centre.x + corner.x, centre.y + corner.y, centre.z + corner.z, colour, 0, kU[k], kV[k]};
    }
    // These vertices are in world space and need the camera's view. Identity is put back at the
    // end because camera-facing layers drawn later expect it.
    device->SetViewTransform(effect.GetSavedView());
    SetTexture();
    // A flat quad can be seen from either side, so neither may be culled.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->DrawTriangleList(v, 6);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    Matrix4 identity;
    device->SetViewTransform(Mat4Identity(identity));
}

// ---- part ----

void CBillboardEffect::BuildLayers()
{
    m_Layers.clear();
    for (const auto& layer : Tmpl().Layers)
        m_Layers.push_back(std::make_unique<CBillboardLayer>(this, layer.get()));
}

void CBillboardEffect::Start(int32_t startMs)
{
    m_Active = true;
    for (auto& layer : m_Layers) {
        layer->m_Elapsed = float(startMs) * 0.001f;
        layer->m_LastTime = 0.0f;
    }
}

int32_t CBillboardEffect::Stop()
{
    // Layers vanish at once; the 0 tells CEffect::Stop that nothing is left to fade out.
    m_Active = false;
    return 0;
}

void CBillboardEffect::ApplyScale(float f)
{
    for (auto& layer : m_Layers) {
        layer->m_Width *= f;
        layer->m_Height *= f;
    }
}

void CBillboardEffect::ApplyTemplateScale(float f)
{
    for (auto& layer : Tmpl().Layers) {
        // Truncates to whole units: 0.5 times 25 gives 12. The layers are rebuilt below because
        // they hold copies of the size.
        layer->HalfWidth = int32_t(f * float(layer->HalfWidth));
        layer->HalfHeight = int32_t(f * float(layer->HalfHeight));
    }
    BuildLayers();
}

void CBillboardEffect::Update(float t)
{
    if (!m_Active)
        return;
    bool running = false;
    // Update stands on the left of the || so that it runs for every layer; the other way round,
    // the first running layer would stop the clocks of those behind it.
    for (auto& layer : m_Layers)
        running = layer->Update(t) || running;
    if (!running)
        m_Active = false;
}

void CBillboardEffect::Render()
{
    if (!m_Active)
        return;
    CRenderDevice* device = m_Effect->GetManager()->GetDevice();
    if (!device)
        return;
    for (auto& layer : m_Layers) {
        device->ApplyStateBlock(layer->m_Template->BlendAlpha ? EFFECT_STATE_ALPHA : EFFECT_STATE_ADDITIVE);
        layer->Render();
    }
}
