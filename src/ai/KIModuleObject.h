#pragma once
// An AI script module: a template loaded from a module file, or a running instance made from
// one (which keeps the template's index, saved as "ModulIndex").
//
// TODO: the module itself (AI scripting): CreateInstance copying the template's variables,
// byte code and stack; and Serialize writing "m_ModuleData", "m_ByteCode", "m_lStatus",
// "m_bStop", "m_iLastAction", "m_iParameterCount", "m_iPositionID", "m_iSpieler", "m_bLoaded",
// "m_iPauseCounter", "m_iWaitingForSemaphore", "m_pStack" and "m_pChild"; when loading and
// "m_pChild" exists, it sets the archive's KIModuleContext to (its engine, itself, 0) before
// reading the child module and to (its engine, its own parent, 1) afterwards.
#include "core/Serializable.h"

#include <cstdint>
#include <memory>

class CKIEngine;
class CTextArchive;

class CKIModuleObject : public CSerializable {
public:
    explicit CKIModuleObject(int32_t moduleIndex) : m_ModulIndex(moduleIndex) {}
    ~CKIModuleObject() override = default;

    int32_t GetModuleIndex() const { return m_ModulIndex; }
    // A new running instance of this template bound to the engine and the parent instance;
    // none when it cannot be made.
    virtual std::unique_ptr<CKIModuleObject> CreateInstance(CKIEngine* engine, CKIModuleObject* parent,
                                                            int32_t flag) = 0;

protected:
    int32_t m_ModulIndex;
};

// What a module instance read from a savegame is made for: the engine being loaded, the
// instance that owns it, and the flag handed to CreateInstance. Set on the archive with
// SetContext around the reads of module instances.
struct KIModuleContext {
    CKIEngine* engine = nullptr;
    CKIModuleObject* parent = nullptr;
    int32_t flag = 0;
};

// A running module instance: none saves an empty element. A load makes the instance from the
// engine's template of the saved "ModulIndex" and reads it; without a template (an index the
// engine does not know is entered in its table without one) the pointer stays none, with a
// log line, and the load is marked damaged.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CKIModuleObject>& module, int flags);
