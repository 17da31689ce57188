/*
 * Passes collision pairs to the walking behaviour, if the object has one, and keeps at most one
 * banner effect, whose ID and file name are set and cleared together.
 */
#include "objects/Handle.h"

#include "behaviours/locomotion/PropPtToPtWalking.h"
#include "objects/PropertyIds.h"

void CHandle::HandCollisionPair(CCollisionPair& pair)
{
    if (auto* walking = dynamic_cast<CPropPtToPtWalking*>(GetProperty(PROPERTY_WALKING)))
        walking->ResolveCollisionPair(pair);
}

void CHandle::ShowBannerEffect(const char* effectFile)
{
    // Stops the old effect while its ID is still known.
    RemoveBannerEffect();
    m_BannerEffectID = AddLinkedEffect(effectFile, Vector3(), -1);
    m_BannerEffectFile = effectFile;
}

void CHandle::RemoveBannerEffect()
{
    if (m_BannerEffectID != 0)
        StopLinkedEffect(m_BannerEffectID);
    m_BannerEffectID = 0;
    m_BannerEffectFile.clear();
}
