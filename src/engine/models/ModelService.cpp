#include "engine/models/ModelService.h"

#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"

CModelRef CModelManagerService::CreateObject(const std::string& file, int32_t mipShift, int32_t textureLevels)
{
    CModelManager* manager = Manager();
    return manager ? CModelRef::Owned(manager->CreateObject(file, mipShift, textureLevels)) : CModelRef();
}

C3DObject* CModelManagerService::GetSharedObject(const std::string& file, int32_t mipShift, int32_t textureLevels)
{
    CModelManager* manager = Manager();
    return manager ? manager->GetSharedObject(file, mipShift, textureLevels) : nullptr;
}

IModelService& ProgramModels()
{
    static CModelManagerService service([](const void*) { return g_pModelManager; }, nullptr);
    return service;
}
