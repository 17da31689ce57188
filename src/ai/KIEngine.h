#pragma once
// The AI engine of one computer player: its global tables, its module templates and the
// running module instances.
//
// TODO: the engine itself (AI scripting): the module table (module index -> template
// CKIModuleObject, an unknown saved "ModulIndex" entered without a template), the running
// instances "m_mapModuleObjects", and Serialize writing "m_arrayGlobal", the fixed arrays
// "m_arrayRessourceXPos", "m_arrayRessourceYPos", "m_arrayRessourceType" (5 each),
// "m_arrayUnitXPos" .. "m_arrayBuildingType" (8 each), "m_arrayAttacker",
// "m_arrayNotAttacker" (20 each), then setting the archive's module context to
// (this, none, 1) before "m_mapGoto", "m_bSemaphoren", "m_iValues", "m_mapModuleObjects",
// "m_bIsDebugModule", "m_bIsHandlesStopped", "m_iHandleRunning", "m_iSchrittweite",
// "m_listGlobal", "m_listBuildingQueue", "m_listRepairerCountQueque",
// "m_listBuildingEinquartierbar", "m_bDebugMode", "m_iHandleID" and "m_Engines".
#include "core/Serializable.h"

class CKIModuleObject;

class CKIEngine : public CSerializable {
public:
    ~CKIEngine() override = default;
};
