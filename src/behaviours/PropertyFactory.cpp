/*
 * Turns a property id into a new behaviour object for an owner. A constant table holds one
 * function pointer per id, each an instance of the same small template, so the class is found by
 * indexing instead of a long switch. The position in the table is therefore the id itself, and the
 * numbers beside the entries are only comments. An entry put in the middle would give all later
 * ids the wrong class; a new behaviour belongs at the end, together with a higher
 * PROPERTY_CLASS_LAST.
 */
#include "behaviours/PropertyFactory.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "behaviours/buildings/PropertyConstructBuilding.h"
#include "behaviours/buildings/PropertyGlobalUpgrade.h"
#include "behaviours/buildings/PropertyQuarter.h"
#include "behaviours/buildings/PropertyTextureUpgrade.h"
#include "behaviours/buildings/PropertyTrading.h"
#include "behaviours/combat/PropertyArming.h"
#include "behaviours/combat/PropertyAssassin.h"
#include "behaviours/combat/PropertyAttack.h"
#include "behaviours/combat/PropertyBanish.h"
#include "behaviours/combat/PropertyBomberman.h"
#include "behaviours/combat/PropertyDying.h"
#include "behaviours/combat/PropertyEvokeAnimal.h"
#include "behaviours/combat/PropertyEvokeGhost.h"
#include "behaviours/combat/PropertyFightFar.h"
#include "behaviours/combat/PropertyFightNear.h"
#include "behaviours/combat/PropertyGhost.h"
#include "behaviours/combat/PropertyHeadHunter.h"
#include "behaviours/combat/PropertyHealing.h"
#include "behaviours/combat/PropertyInfluence.h"
#include "behaviours/combat/PropertyKiller.h"
#include "behaviours/combat/PropertyMasking.h"
#include "behaviours/combat/PropertyMultiHead.h"
#include "behaviours/combat/PropertyPlunder.h"
#include "behaviours/combat/PropertyRegeneration.h"
#include "behaviours/combat/PropertyShootProjectile.h"
#include "behaviours/combat/PropertyExtraMove.h"
#include "behaviours/combat/PropertySpell.h"
#include "behaviours/gathering/PropertyAnimal.h"
#include "behaviours/gathering/PropertyBondSlave.h"
#include "behaviours/gathering/PropertyEdibleAnimal.h"
#include "behaviours/gathering/PropertyFireGuarding.h"
#include "behaviours/gathering/PropertyFishing.h"
#include "behaviours/gathering/PropertyGoldMining.h"
#include "behaviours/gathering/PropertyHarvesting.h"
#include "behaviours/gathering/PropertyHunting.h"
#include "behaviours/gathering/PropertyLumbering.h"
#include "behaviours/gathering/PropertyNatur.h"
#include "behaviours/gathering/PropertyResource.h"
#include "behaviours/gathering/PropertyTree.h"
#include "behaviours/locomotion/PropPtToPtWalking.h"
#include "behaviours/locomotion/PropertyDiving.h"
#include "behaviours/locomotion/PropertyRiding.h"
#include "behaviours/locomotion/PropertyRidingBoat.h"
#include "behaviours/locomotion/PropertyStand.h"
#include "behaviours/locomotion/PropertySwimming.h"
#include "behaviours/locomotion/PropertyTent.h"
#include "behaviours/locomotion/PropertyTrain.h"
#include "behaviours/locomotion/PropertyTransportTent.h"
#include "behaviours/walls/PropertyMultiPart.h"
#include "behaviours/walls/PropertyPattern.h"
#include "behaviours/walls/PropertyPatternWalking.h"
#include "behaviours/walls/PropertySapping.h"
#include "behaviours/walls/PropertySiegeEngine.h"
#include "behaviours/walls/PropertyTower.h"
#include "objects/PropertyIds.h"

#include <iterator>

namespace {
using Maker = std::unique_ptr<CProperty> (*)(CHandle*);

// Gives each constructor the same plain function signature, which is what lets different classes
// share one table. T must derive from CProperty and be constructible from a CHandle pointer, or
// its entry does not compile. The result is converted to a pointer to the base, whose virtual
// destructor makes deleting through it correct. An abstract class cannot be listed either, so each
// entry has to implement Init.
template <class T> std::unique_ptr<CProperty> Make(CHandle* owner)
{
    return std::make_unique<T>(owner);
}

// Indexed by property id.
const Maker kMakers[] = {
    &Make<CPropPtToPtWalking>, // 0
    &Make<CPropertyConstructBuilding>, // 1
    &Make<CPropertyStand>, // 2
    &Make<CPropertyBuilding>, // 3
    &Make<CPropertyTree>, // 4
    &Make<CPropertyNatur>, // 5
    &Make<CPropertyResource>, // 6
    &Make<CPropertyGoldMining>, // 7
    &Make<CPropertyLumbering>, // 8
    nullptr, // 9: effect messages have no behaviour class
    &Make<CPropertyShootProjectile>, // 10
    &Make<CPropertyMultiHead>, // 11
    &Make<CPropertyHarvesting>, // 12
    &Make<CPropertyRiding>, // 13
    &Make<CPropertyRidingBoat>, // 14
    &Make<CPropertySwimming>, // 15
    &Make<CPropertyDying>, // 16
    &Make<CPropertyAttack>, // 17
    &Make<CPropertyFightNear>, // 18
    &Make<CPropertyFightFar>, // 19
    &Make<CPropertyAnimal>, // 20
    &Make<CPropertyEdibleAnimal>, // 21
    &Make<CPropertyHunting>, // 22
    &Make<CPropertyQuarter>, // 23
    &Make<CPropertyDiving>, // 24
    &Make<CPropertyMasking>, // 25
    &Make<CPropertyEvokeGhost>, // 26
    &Make<CPropertyGhost>, // 27
    &Make<CPropertyAssassin>, // 28
    &Make<CPropertyHealing>, // 29
    &Make<CPropertyGlobalUpgrade>, // 30
    &Make<CPropertyBanish>, // 31
    &Make<CPropertyEvokeAnimal>, // 32
    &Make<CPropertyTrain>, // 33
    &Make<CPropertyHeadHunter>, // 34
    &Make<CPropertyTransportTent>, // 35
    &Make<CPropertyBomberman>, // 36
    &Make<CPropertyKiller>, // 37
    &Make<CPropertySpell>, // 38
    &Make<CPropertyArming>, // 39
    &Make<CPropertyRegeneration>, // 40
    &Make<CPropertyPattern>, // 41
    &Make<CPropertyTent>, // 42
    &Make<CPropertyTrading>, // 43
    &Make<CPropertyInfluence>, // 44
    &Make<CPropertyBondSlave>, // 45
    &Make<CPropertySiegeEngine>, // 46
    &Make<CPropertyPatternWalking>, // 47
    &Make<CPropertyPlunder>, // 48
    &Make<CPropertySpecialMove>, // 49
    &Make<CPropertyTower>, // 50
    &Make<CPropertyMultiPart>, // 51
    &Make<CPropertySapping>, // 52
    &Make<CPropertyFireGuarding>, // 53
    &Make<CPropertyTextureUpgrade>, // 54
    &Make<CPropertyFishing>, // 55
};
// Catches a forgotten or surplus entry while compiling: the ids 0 to 55 need 56 entries. Only the
// number is compared, so two swapped entries still compile and would create the wrong behaviours.
// An id without a class needs a nullptr entry to keep the later ones in place.
static_assert(std::size(kMakers) == PROPERTY_CLASS_LAST + 1, "one entry per property id");
} // namespace

// The caller owns the result and must be ready for null. Only the constructor runs here: this
// function neither stores the id in the object nor calls Init, because a new behaviour needs Init
// while a loaded one must do without it.
std::unique_ptr<CProperty> CreatePropertyObject(int32_t id, CHandle* owner)
{
    // The range is tested before the table is read, so -1 and 56 are refused without touching
    // memory outside it. The last test catches the gap at 9, which lies within the range but has
    // no maker.
    if (id < 0 || id >= static_cast<int32_t>(std::size(kMakers)) || !kMakers[id])
        return nullptr;
    return kMakers[id](owner);
}
