// Model configuration readers on arbitrary bytes. The first byte picks the form (even: text,
// odd: binary); files, attached models and loaded animations are stand-ins decided by name.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/models/AnimationResource.h"
#include "engine/models/Model.h"
#include "engine/models/ModelConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static CModel attached(nullptr);
    static AnimationResource loaded;
    loaded.m_Path = "a.ani";
    ModelConfigContext context;
    context.fileExists = [](const std::string& name) { return !name.empty() && name.size() % 2 == 0; };
    context.findOrLoadModel = [](const std::string& name) -> CModel* {
        return !name.empty() && name[0] == 'm' ? &attached : nullptr;
    };
    context.findAnimation = [](const std::string& name) -> AnimationResource* {
        return !name.empty() && name[0] == 'a' ? &loaded : nullptr;
    };
    CModel model(nullptr);
    model.m_pGeometry = std::make_unique<ModelGeometry>();
    if (data[0] % 2 == 0)
        ParseTextModelConfig(std::string(reinterpret_cast<const char*>(data + 1), size - 1), "fuzz.cfg", context, &model);
    else
        ParseBinaryModelConfig(data + 1, size - 1, "fuzz.dat", context, &model);
    return 0;
}
