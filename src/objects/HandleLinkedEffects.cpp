// CHandle: the effects an object carries. The object keeps the ids and lifetimes (saved with
// it, the same on every machine); the world's effects, when a world is shown, run them.
#include "objects/Handle.h"

#include "objects/ObjectEffects.h"

namespace {
// Show-status bit of an object that carries effects.
constexpr uint32_t kShowCarriedEffects = 8;
} // namespace

int32_t CHandle::AddLinkedEffect(const std::string& effectFile, const Vector3& offset, int32_t lifetimeMs)
{
    // Id 0 stands for "none" in the records that keep an effect id.
    const int32_t id = ++m_NextEffectID;
    m_LinkedEffects[id] = lifetimeMs;
    AddShowStatus(kShowCarriedEffects);
    if (IObjectEffects* effects = GetObjectEffects(); effects && !effectFile.empty())
        effects->StartLinkedEffect(effectFile, m_HID, id, offset);
    return id;
}

void CHandle::StopLinkedEffect(int32_t id)
{
    if (m_LinkedEffects.erase(id) == 0)
        return;
    if (IObjectEffects* effects = GetObjectEffects())
        effects->StopLinkedEffect(m_HID, id);
}

void CHandle::RemoveAllLinkedEffects()
{
    IObjectEffects* effects = GetObjectEffects();
    for (const auto& [id, remaining] : m_LinkedEffects)
        if (effects)
            effects->StopLinkedEffect(m_HID, id);
    m_LinkedEffects.clear();
}

void CHandle::ShowEffect(const std::string& effectFile, const Vector3& offset)
{
    if (IObjectEffects* effects = GetObjectEffects(); effects && !effectFile.empty())
        effects->StartLinkedEffect(effectFile, m_HID, 0, offset);
}
