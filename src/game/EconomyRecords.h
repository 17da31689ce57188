#pragma once
// Entries of the accounting lists and of the production queues, as the savegame holds them.
#include <cstdint>

class CTextArchive;

// "Type", "Time", "Parm" ints.
struct AccountingEntry {
    int32_t Type = 0;
    int32_t Time = 0;
    int32_t Parm = 0;
};

// "GUID", "ProductionTime", "ProductionTimeLeft" ints.
struct ProductionEntry {
    int32_t GUID = 0;
    int32_t ProductionTime = 0;
    int32_t ProductionTimeLeft = 0;
};

bool SerializeRecord(CTextArchive& archive, AccountingEntry& entry, int flags);
bool SerializeRecord(CTextArchive& archive, ProductionEntry& entry, int flags);
