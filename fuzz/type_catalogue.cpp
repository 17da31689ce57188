// The type catalogue and dropdown readers on arbitrary text, then every look-up the game makes
// on what they read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/DropDownStore.h"
#include "objects/HandleTypeCatalog.h"
#include "objects/PropertyIds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CHandleTypeCatalog catalog;
    catalog.ReadText(text);
    for (GUID guid = -1; guid < 64; ++guid) {
        const CHandleType* type = catalog.GetHandleType(guid);
        if (!type)
            continue;
        type->GetValue(TYPE_VALUE_FLAGS);
        for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id)
            if (const HandleTypeEntry* entry = type->FindProperty(id, 0xFFFFFFFFu))
                entry->values->GetInt(static_cast<uint32_t>((id + 1) * 10000 + 1));
    }
    CDropDownStore dropDowns;
    dropDowns.ReadText(text);
    std::string name = text.substr(0, 16);
    dropDowns.TranslateDropDownValue(1, name);
    return 0;
}
