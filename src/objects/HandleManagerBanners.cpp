// The manager's banner calls, kept by the banners part.
#include "objects/Banners.h"
#include "objects/HandleManager.h"

// Passes the handle manager's banner calls straight on to the object behind m_Banners, with
// arguments and results unchanged. Nothing is checked on the way, so m_Banners must be set before
// any of these calls runs, and what an unknown leader or member does is decided by that object
// alone.
std::vector<HID>* CHandleManager::FindBanner(HID leader) { return m_Banners->FindBanner(leader); }
bool CHandleManager::IsBannerLeader(HID hid) { return m_Banners->IsBannerLeader(hid); }
bool CHandleManager::IsInBanner(HID hid) { return m_Banners->IsInBanner(hid); }
void CHandleManager::AddToBanner(HID leader, HID member) { m_Banners->AddToBanner(leader, member); }
void CHandleManager::RemoveFromBanner(HID leader, HID member) { m_Banners->RemoveFromBanner(leader, member); }
void CHandleManager::RemoveFromAllBanners(HID hid) { m_Banners->RemoveFromAllBanners(hid); }
void CHandleManager::ClearBanners() { m_Banners->ClearBanners(); }
void CHandleManager::SetBannerFormation(HID leader, int32_t formation) { m_Banners->SetBannerFormation(leader, formation); }
bool CHandleManager::ReformBanner(HID leader) { return m_Banners->ReformBanner(leader); }
void CHandleManager::SelectBanner(HID hid) { m_Banners->SelectBanner(hid); }
int32_t CHandleManager::GetFormationID() const { return m_Banners->GetFormationID(); }
void CHandleManager::SetFormationID(int32_t id) { m_Banners->SetFormationID(id); }
