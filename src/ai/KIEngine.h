#pragma once
// The AI engine of one computer player: its global tables, its module templates and the
// running module instances.
//
// TODO: the engine itself (AI scripting): loading the module templates, the running
// instances "m_mapModuleObjects", and Serialize writing "m_arrayGlobal", the fixed arrays
// "m_arrayRessourceXPos", "m_arrayRessourceYPos", "m_arrayRessourceType" (5 each),
// "m_arrayUnitXPos" .. "m_arrayBuildingType" (8 each), "m_arrayAttacker",
// "m_arrayNotAttacker" (20 each), then setting the archive's KIModuleContext to
// (this, none, 1) before "m_mapGoto", "m_bSemaphoren", "m_iValues", "m_mapModuleObjects",
// "m_bIsDebugModule", "m_bIsHandlesStopped", "m_iHandleRunning", "m_iSchrittweite",
// "m_listGlobal", "m_listBuildingQueue", "m_listRepairerCountQueque",
// "m_listBuildingEinquartierbar", "m_bDebugMode", "m_iHandleID" and "m_Engines".
#include "ai/KIModuleObject.h"
#include "core/Serializable.h"

#include <cstdint>
#include <map>
#include <memory>

class CKIEngine : public CSerializable {
public:
    ~CKIEngine() override = default;

    // The template of a module index; an index not in the table is entered without one.
    CKIModuleObject* LookupModuleTemplate(int32_t index) { return m_ModuleTable[index].get(); }
    bool HasModuleEntry(int32_t index) const { return m_ModuleTable.count(index) != 0; }

protected:
    // Module index -> template.
    std::map<int32_t, std::unique_ptr<CKIModuleObject>> m_ModuleTable;
};
