// The damage-table readers on arbitrary text: the part before the first NUL byte is the
// abbreviation file, the rest the matrix; the whole text also goes through the small combat
// files. Then every look-up the game makes on what they read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/BonusMatrix.h"
#include "objects/CombatSettings.h"
#include "core/DataLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\0');
    CBonusMatrix matrix;
    CDataLines abbreviations(text.substr(0, split));
    matrix.ReadAbbreviations(abbreviations);
    CDataLines table(split == std::string::npos ? text : text.substr(split + 1));
    matrix.ReadTableLines(table);
    for (const auto& [row, rowGuid] : matrix.GetAbbreviations())
        for (const auto& [column, columnGuid] : matrix.GetAbbreviations())
            matrix.Lookup(rowGuid, columnGuid);
    matrix.Lookup(0, -1);

    CCombatSettings settings;
    CDataLines bonus(text);
    settings.ReadBonusLines(bonus);
    CDataLines armour(text);
    settings.ReadArmorLines(armour);
    CDataLines endurance(text);
    settings.ReadEnduranceLines(endurance);
    CDataLines threshold(text);
    settings.ReadESThresholdLines(threshold);
    for (int32_t armourClass = -2; armourClass < 16; ++armourClass)
        settings.GetArmorFactor(armourClass);
    return 0;
}
