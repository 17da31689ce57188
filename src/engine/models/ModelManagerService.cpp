/*
 * Connects the model service interface to a CModelManager, asking for the manager on every call
 * and answering empty when there is none.
 */
#include "engine/models/ModelManager.h"
#include "engine/models/ModelService.h"
#include "engine/object3d/3DObject.h"

CModelInstanceRef CModelManagerService::CreateObject(const std::string& file, int32_t mipShift, int32_t textureLevels)
{
    CModelManager* manager = Manager();
    return manager ? CModelInstanceRef(CModelRef::Owned(manager->CreateObject(file, mipShift, textureLevels)))
                   : CModelInstanceRef();
}

IModelInstance* CModelManagerService::GetSharedObject(const std::string& file, int32_t mipShift, int32_t textureLevels)
{
    CModelManager* manager = Manager();
    return manager ? manager->GetSharedObject(file, mipShift, textureLevels) : nullptr;
}

void CModelManager::InstallAsProgramModels()
{
    // The getter reads the global at each call, so this one static service stays usable while
    // managers come and go.
    static CModelManagerService program([](const void*) { return g_pModelManager; }, nullptr);
    InstallProgramModels(&program);
}
