#include "ai/KIModuleObject.h"

#include "ai/KIEngine.h"
#include "core/Logger.h"
#include "core/TextArchive.h"

bool SerializeRecord(CTextArchive& a, std::unique_ptr<CKIModuleObject>& module, int flags)
{
    if (!a.IsLoading()) {
        if (!module)
            return true;
        int32_t index = module->GetModuleIndex();
        a.MemberInt("ModulIndex", index, 0);
        module->Serialize(a);
        return true;
    }
    module.reset();
    int32_t index = 0;
    // Without an index there is nothing to look up, and the table stays as it is.
    if (!a.HasMember("ModulIndex") || !a.MemberInt("ModulIndex", index, 0))
        return a.MissingMember(flags);
    const KIModuleContext* context = a.GetContext<KIModuleContext>();
    CKIModuleObject* source = context && context->engine ? context->engine->LookupModuleTemplate(index) : nullptr;
    if (source)
        module = source->CreateInstance(context->engine, context->parent, context->flag);
    if (!module) {
        Logger().Warning("CKIEngine: Modul %d %s, ausgelassen.\n", index,
                         source ? "l\xE4sst sich nicht anlegen" : "unbekannt");
        a.SetLoadFailed();
        return a.MissingMember(flags);
    }
    module->Serialize(a);
    return true;
}
