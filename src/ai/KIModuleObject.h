#pragma once
// An AI script module: a template loaded from a module file, or a running instance made from
// one (which keeps the template's index, saved as "ModulIndex").
//
// TODO: the module itself (AI scripting): CreateInstance (engine, parent instance, flag) ->
// a new running instance copied from the template (variables, byte code, stack), none when it
// cannot be made; and Serialize writing "m_ModuleData", "m_ByteCode", "m_lStatus", "m_bStop",
// "m_iLastAction", "m_iParameterCount", "m_iPositionID", "m_iSpieler", "m_bLoaded",
// "m_iPauseCounter", "m_iWaitingForSemaphore", "m_pStack" and "m_pChild"; when loading and
// "m_pChild" exists, it sets the archive's module context to (its engine, itself, 0) before
// reading the child module and to (its engine, its own parent, 1) afterwards.
#include "core/Serializable.h"

class CKIEngine;

class CKIModuleObject : public CSerializable {
public:
    ~CKIModuleObject() override = default;
};
