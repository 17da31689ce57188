/*
 * Holds the one installed model service and falls back to an empty one, so ProgramModels() always
 * returns a usable reference; the installed service is not owned and must outlive its use.
 */
#include "engine/models/ModelService.h"

namespace {

IModelService* g_pInstalledProgramModels = nullptr;

// Before a model manager was ever made: no models.
class CNoProgramModels final : public IModelService {
public:
    bool HasModels() const override { return false; }
    CModelInstanceRef CreateObject(const std::string&, int32_t, int32_t) override { return {}; }
    IModelInstance* GetSharedObject(const std::string&, int32_t, int32_t) override { return nullptr; }
};

} // namespace

IModelService& ProgramModels()
{
    static CNoProgramModels none;
    return g_pInstalledProgramModels ? *g_pInstalledProgramModels : none;
}

void InstallProgramModels(IModelService* models)
{
    g_pInstalledProgramModels = models;
}
