#pragma once
// Entries of the accounting lists and of the production queues, as the savegame holds them.
#include "game/PlayerAccount.h"
#include "game/ProductionQueue.h"

#include <cstdint>

class CTextArchive;

// AccountingEntry: "Type", "Time", "Parm" ints.
// ProductionEntry: "GUID", "ProductionTime", "ProductionTimeLeft" ints.

bool SerializeRecord(CTextArchive& archive, AccountingEntry& entry, int flags);
bool SerializeRecord(CTextArchive& archive, ProductionEntry& entry, int flags);
