/*
 * Shows a 3D model as one part of an effect and fades it in and out. Settings and model sit in the
 * template reached through Tmpl(), while the clock, the fade and the active flag belong to the
 * effect object. Start sets the clock, Update turns the time passed into a fade value, and Render
 * draws with that value while the effect is active. Parse and Write use the same keywords, so a
 * written block can be read again.
 */
#include "render/effects/ObjectEffect.h"

#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"
#include "render/effects/EffectManager.h"

#include <cstdio>

namespace {
// The blend factors the device knows (D3DBLEND_ZERO .. D3DBLEND_BOTHINVSRCALPHA).
bool IsBlendFactor(int32_t v) { return v >= int32_t(D3DBLEND_ZERO) && v <= int32_t(D3DBLEND_BOTHINVSRCALPHA); }

void ReadBlend(const std::string& line, int32_t& field, const char* keyword)
{
    // Reads into a copy, so a rejected number leaves the field unchanged. The check belongs here
    // because Render hands the factors to the device as they are.
    int32_t v = field;
    pef::ReadInts(line, &v, 1);
    if (!IsBlendFactor(v)) {
        Logger().Warning("Effekt: %s %d ist kein Blendfaktor, %d bleibt\n", keyword, v, field);
        return;
    }
    field = v;
}
} // namespace

void CObjectEffectTemplate::SetObject(const std::string& name)
{
    // An unchanged name costs no lookup, even if the last one found no model.
    if (name == ObjectName)
        return;
    ObjectName = name;
    CEffectManager* manager = m_Owner ? m_Owner->m_Manager : nullptr;
    CModelManager* models = manager ? manager->GetModelManager() : nullptr;
    // Without a model manager the model is null but the name stays, so Write still puts it out.
    Object = models && !name.empty() ? models->GetSharedObject(name, 0, 0) : nullptr;
}

void CObjectEffect::Start(int32_t startMs)
{
    m_Active = true;
    // Zero marks that no Update has run yet. The clock itself can start part of the way in: a
    // startMs of 1500 begins at 1.5 seconds.
    m_LastTime = 0.0f;
    m_Elapsed = float(startMs) * 0.001f;
    if (C3DObject* object = Tmpl().Object)
        object->StartAnimation(Tmpl().AnimGuid, float(Tmpl().Movement), true, 0);
}

int32_t CObjectEffect::Stop()
{
    // Ends the effect at once, without the fade out.
    m_Active = false;
    return 0;
}

void CObjectEffect::Update(float t)
{
    if (!m_Active)
        return;
    const CObjectEffectTemplate& tmpl = Tmpl();
    // The first call only sets the reference time, so it adds nothing to the clock however large t
    // is.
    if (m_LastTime == 0.0f)
        m_LastTime = t;
    m_Elapsed += t - m_LastTime;
    const float fadeIn = tmpl.FadeIn ? float(tmpl.FadeInMs) * 0.001f : 0.0f;
    // The duration counts from the end of the fade in. With 500 ms in, 2000 ms duration and 1000
    // ms out, fading out runs from 2.5 to 3.5 seconds, and at 3.0 the fade is 0.5.
    const float fadeOutStart = float(tmpl.DurationMs) * 0.001f + (tmpl.FadeIn ? fadeIn : 0.0f);
    m_Fade = FULL_FADE;
    m_LastTime = t;
    // A fade in of zero length never gets to the division, as long as the clock is not negative.
    if (tmpl.FadeIn && m_Elapsed < fadeIn) {
        m_Fade = m_Elapsed / fadeIn;
        return;
    }
    // Without a fade out the duration has no effect, and the model stays until Stop is called.
    if (tmpl.FadeOut) {
        const float h = float(tmpl.FadeOutMs) * 0.001f;
        // With h at 0 no time lies strictly between the two bounds, so the division is not
        // reached.
        if (m_Elapsed > fadeOutStart && m_Elapsed < fadeOutStart + h) {
            m_Fade = 1.0f - (m_Elapsed - fadeOutStart) / h;
        } else if (m_Elapsed > fadeOutStart + h) {
            if (tmpl.LoopFading) {
                // The cycle starts over with the fade in, if there is one. The fade is set to 0 as
                // well, since it was reset to full above and would flash for one frame.
                m_Elapsed = 0.0f;
                m_Fade = 0.0f;
            } else {
                m_Active = false;
            }
        }
    }
}

void CObjectEffect::Render()
{
    const CObjectEffectTemplate& tmpl = Tmpl();
    CRenderDevice* device = m_Effect->GetManager()->GetDevice();
    if (!m_Active || !tmpl.Object || !device)
        return;
    Matrix4 translation, world;
    Mat4TranslationVec(translation, m_Effect->GetPosition());
    // Turned first, then moved.
    Mat4Multiply(world, translation, m_Effect->GetRotationMatrix());
    device->SetViewTransform(m_Effect->GetSavedView());
    // Applied before the single states, so that the template's culling and blending have the last
    // word.
    device->ApplyStateBlock(EFFECT_STATE_OBJECTS);
    // These variables are passed by address and set back at the end, so what the calls leave in
    // them is the state that later drawing finds.
    uint32_t cull = D3DCULL_CCW, src = D3DBLEND_SRCALPHA, dest = D3DBLEND_INVSRCALPHA;
    device->SetRenderState(D3DRS_CULLMODE, tmpl.Culling ? D3DCULL_CCW : D3DCULL_NONE, &cull);
    device->SetRenderState(D3DRS_SRCBLEND, uint32_t(tmpl.SrcBlend), &src);
    device->SetRenderState(D3DRS_DESTBLEND, uint32_t(tmpl.DestBlend), &dest);
    if (tmpl.Position != Vector3()) {
        Matrix4 shift, shifted;
        Mat4TranslationVec(shift, tmpl.Position);
        // The shift is the right-hand factor and so acts first: the offset is in the effect's own
        // space and turns with it.
        world = Mat4Multiply(shifted, world, shift);
    }
    device->SetWorldTransform(world);
    tmpl.Object->UpdateAndRender(m_Fade, false);
    Matrix4 identity;
    Mat4Identity(identity);
    // Both transforms are left at identity, so later drawing does not inherit this effect's place
    // or view.
    device->SetWorldTransform(identity);
    device->SetViewTransform(identity);
    device->SetRenderState(D3DRS_CULLMODE, cull);
    device->SetRenderState(D3DRS_SRCBLEND, src);
    device->SetRenderState(D3DRS_DESTBLEND, dest);
}

// Reads up to the closing brace or the end of the lines. Unknown lines are passed over, and
// settings not named keep their present value.
bool CObjectEffect::Parse(const PefLineSource& nextLine)
{
    CObjectEffectTemplate& t = Tmpl();
    std::string line;
    while (nextLine(line)) {
        if (pef::Has(line, "}"))
            break;
        if (pef::Has(line, "NAME"))
            t.m_Name = pef::Quoted(line);
        else if (pef::Has(line, "OBJECT"))
            t.SetObject(pef::Quoted(line));
        else if (pef::Has(line, "ANIMGUID"))
            pef::ReadInts(line, &t.AnimGuid, 1);
        else if (pef::Has(line, "POSITION"))
            pef::ReadFloats(line, &t.Position.x, 3);
        else if (pef::Has(line, "ROTATION"))
            pef::ReadFloats(line, &t.Rotation.x, 3);
        else if (pef::Has(line, "CULLING"))
            pef::ReadInts(line, &t.Culling, 1);
        else if (pef::Has(line, "SRCBLEND"))
            ReadBlend(line, t.SrcBlend, "SRCBLEND");
        else if (pef::Has(line, "DESTBLEND"))
            ReadBlend(line, t.DestBlend, "DESTBLEND");
        else if (pef::Has(line, "FADE_IN"))
            pef::ReadInts(line, &t.FadeIn, 1);
        else if (pef::Has(line, "FADE_OUT"))
            pef::ReadInts(line, &t.FadeOut, 1);
        else if (pef::Has(line, "LOOP_FADING"))
            pef::ReadInts(line, &t.LoopFading, 1);
        else if (pef::Has(line, "FADEIN_DUR"))
            pef::ReadInts(line, &t.FadeInMs, 1);
        else if (pef::Has(line, "FADEOUT_DUR"))
            pef::ReadInts(line, &t.FadeOutMs, 1);
        else if (pef::Has(line, "DURATION"))
            pef::ReadInts(line, &t.DurationMs, 1);
        else if (pef::Has(line, "MOVEMENT"))
            pef::ReadInts(line, &t.Movement, 1);
    }
    return true;
}

bool CObjectEffect::Write(std::string& out) const
{
    const CObjectEffectTemplate& t = Tmpl();
    char buffer[1024];
    // The %f fields carry six decimals, so a coordinate of 1/3 is written as 0.333333.
    std::snprintf(buffer, sizeof buffer,
                  "\n\tOBJECTEFFECT\n\t{\n\t\tNAME \"%s\"\n\t\tOBJECT \"%s\"\n\t\tANIMGUID %d\n\t\tPOSITION %f %f %f\n"
                  "\t\tROTATION %f %f %f\n\t\tCULLING %d\n\t\tSRCBLEND %d\n\t\tDESTBLEND %d\n\t\tFADE_IN %d\n"
                  "\t\tFADE_OUT %d\n\t\tLOOP_FADING %d\n\t\tFADEIN_DUR %d\n\t\tFADEOUT_DUR %d\n\t\tDURATION %d\n"
                  "\t\tMOVEMENT %d\n\t}\n",
                  t.m_Name.c_str(), t.ObjectName.c_str(), t.AnimGuid, double(t.Position.x), double(t.Position.y),
                  double(t.Position.z), double(t.Rotation.x), double(t.Rotation.y), double(t.Rotation.z), t.Culling,
                  t.SrcBlend, t.DestBlend, t.FadeIn, t.FadeOut, t.LoopFading, t.FadeInMs, t.FadeOutMs, t.DurationMs,
                  t.Movement);
    // Appends, so the caller can gather several blocks in one string.
    out += buffer;
    return true;
}
