#pragma once
// CKIModuleObject: one compiled AI module, both as the template read from its module file
// ("data/kimodules/%08d.mod") and as a running instance copied from the template. An instance
// runs on the small stack machine of Run and Step: at most one instruction per Run, so that the
// engine can share time between its handles by counting calls.
//
// Module files are outside input: LoadModule refuses names longer than their fixed fields, counts
// beyond the data, and keeps what a short file held. A code pointer outside the code ends the
// module. A module that hits a limit of KILimits.h is stopped with a log line; a stopped child
// stops its callers too.
#include "ai/DataObject.h"
#include "ai/KIStack.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKIEngine;
class CTextArchive;

// Opcodes of a code word (bits 28-31); the operand is bits 0-27.
enum KIOpcode : uint32_t {
    KIOP_PUSH_VAR = 0,
    KIOP_POP_VAR = 1,
    KIOP_PUSH_CONST = 2,
    KIOP_POP_DIRECT = 3,
    KIOP_SYSCALL = 4,
    KIOP_CALL_MODULE = 5,
    KIOP_START_MODULE = 6,
    KIOP_JUMP = 7,
    KIOP_JUMP_ZERO = 8,
    KIOP_JUMP_NOT_ZERO = 9,
};
inline constexpr uint32_t KI_OPERAND_MASK = 0x0FFFFFFF;
// The pop forms' operand for "no target".
inline constexpr uint32_t KI_NO_TARGET = 0x0FFFFFFF;
inline uint32_t KIMakeWord(uint32_t opcode, uint32_t operand) { return (opcode << 28) | (operand & KI_OPERAND_MASK); }

// Fixed field sizes of the module file, with their terminating zero.
inline constexpr size_t KI_VARMAP_NAME_MAX = 63;
inline constexpr size_t KI_DEBUGGER_TEXT_MAX = 255;

// A debugger watch: a variable (optionally one array element) compared with a value.
class CKIWatchCondition {
public:
    CKIWatchCondition(const std::string& expression, int32_t comparison, const std::string& value);
    virtual ~CKIWatchCondition() = default;
    bool Test(int32_t v) const;
    const std::string& GetName() const { return m_Name; }
    int32_t GetIndex() const { return m_Index; }
    int32_t GetValue() const { return m_Value; }

private:
    int32_t m_Comparison;
    int32_t m_Value;
    int32_t m_Index;
    std::string m_Name;
};

struct KIVarMapEntry {
    std::string name;
    uint32_t ref = 0;
};

class CKIModuleObject {
public:
    CKIModuleObject(CKIEngine* engine, std::string name, std::string signature, std::string text, std::string folder,
                    int32_t moduleId, int32_t parameterCount);
    virtual ~CKIModuleObject();
    CKIModuleObject(const CKIModuleObject&) = delete;
    CKIModuleObject& operator=(const CKIModuleObject&) = delete;

    // ---- the module file ----
    bool LoadModule(const std::string& path);
    // The file's bytes; what LoadModule reads (fuzz targets and the debugger's upload check).
    bool LoadModuleData(const uint8_t* data, size_t size);
    bool LoadModuleById(int32_t id);
    bool Reload() { return LoadModuleById(m_iModuleID); }

    // ---- instances ----
    std::unique_ptr<CKIModuleObject> CreateInstance(CKIEngine* engine, CKIModuleObject* parent, bool shareStack) const;
    // {n, p1 .. pn}: pushes p1 first, pn on top, and marks the module running.
    void SetParams(const std::vector<int32_t>& params);
    void Free();

    // ---- the machine ----
    uint32_t Run(bool hold, int32_t elapsed);
    bool Step();
    void SetPauseCounter(int32_t n) { m_iPauseCounter = n; }
    // Stops the module (and so its callers) for a reason the log names.
    void Stop(const char* reason);
    bool IsStoppedByLimit() const { return m_bLimitStop; }

    // ---- debugger ----
    int32_t LineOfCode(int32_t position) const;
    int32_t GetCurrentLine() const { return LineOfCode(m_ByteCode.GetCodePt()); }
    int32_t CheckBreakpoints() const;
    int32_t CheckWatches();
    void AddWatch(std::unique_ptr<CKIWatchCondition> watch) { m_arrayWatch.push_back(std::move(watch)); }
    void AddBreakpoint(int32_t line) { m_arrayBreakpoints.push_back(std::make_unique<CIntItem>(line)); }
    bool RemoveBreakpoint(int32_t index);
    size_t GetWatchCount() const { return m_arrayWatch.size(); }
    size_t GetBreakpointCount() const { return m_arrayBreakpoints.size(); }

    bool Serialize(CTextArchive& archive);

    // ---- members the engine, the system calls and the debugger read ----
    CKIEngine* GetEngine() const { return m_pEngine; }
    CKIModuleObject* GetParent() const { return m_pParent; }
    CKIModuleObject* GetChild() const { return m_pChild.get(); }
    const std::string& GetName() const { return m_sName; }
    const std::string& GetSignature() const { return m_sSignature; }
    const std::string& GetText() const { return m_sText; }
    const std::string& GetFolder() const { return m_sFolder; }
    const std::string& GetSourcePath() const { return m_szSourcePath; }
    int32_t GetModuleID() const { return m_iModuleID; }
    int32_t GetParameterCount() const { return m_iParameterCount; }
    const std::vector<KIVarMapEntry>& GetVarMap() const { return m_pVarMap; }
    const std::vector<int32_t>& GetLineTable() const { return m_pLineTable; }
    uint32_t GetHeader() const { return m_iHeader; }
    CDataObject& GetData() { return m_ModuleData; }
    const CDataObject& GetData() const { return m_ModuleData; }
    CKICodeBuffer& GetCode() { return m_ByteCode; }
    const CKICodeBuffer& GetCode() const { return m_ByteCode; }
    CKIStack* GetStack() const { return m_pStack.get(); }
    uint32_t GetStatus() const { return m_lStatus; }
    int32_t IsStopped() const { return m_bStop; }
    void SetStop(int32_t stop) { m_bStop = stop; }
    int32_t GetLastAction() const { return m_iLastAction; }
    int32_t GetPositionID() const { return m_iPositionID; }
    void SetPositionID(int32_t id) { m_iPositionID = id; }
    int32_t GetSpieler() const { return m_iSpieler; }
    void SetSpieler(int32_t player) { m_iSpieler = player; }
    bool IsLoaded() const { return m_bLoaded != 0; }
    int32_t GetPauseCounter() const { return m_iPauseCounter; }
    int32_t GetWaitingForSemaphore() const { return m_iWaitingForSemaphore; }
    void SetWaitingForSemaphore(int32_t n) { m_iWaitingForSemaphore = n; }
    void ClearParent() { m_pParent = nullptr; }
    // The module at the end of the child chain (this one when it calls none).
    CKIModuleObject& Innermost();

private:
    void CallModule(uint32_t moduleId);
    int32_t ChildDepth() const;
    // Reports an event block {0, id, n, fields} to the control's message handler.
    void SendEvent(const std::vector<int32_t>& block) const;

    std::vector<std::unique_ptr<CKIWatchCondition>> m_arrayWatch;
    std::vector<std::unique_ptr<CIntItem>> m_arrayBreakpoints;
    CKIEngine* m_pEngine = nullptr;
    CKIModuleObject* m_pParent = nullptr;
    std::string m_sName;
    std::string m_sSignature;
    std::string m_sText;
    std::string m_sFolder;
    int32_t m_iModuleID = 0;
    std::vector<KIVarMapEntry> m_pVarMap;
    std::vector<int32_t> m_pLineTable;
    std::string m_szSourcePath;
    uint32_t m_iHeader = 0;
    CDataObject m_ModuleData;
    CKICodeBuffer m_ByteCode;
    uint32_t m_lStatus = 1;
    std::unique_ptr<CKIModuleObject> m_pChild;
    std::unique_ptr<CKIStack> m_pStack;
    int32_t m_bStop = 0;
    int32_t m_iLastAction = -1;
    int32_t m_iParameterCount = 0;
    int32_t m_iPositionID = -1;
    int32_t m_iSpieler = 0;
    int32_t m_bLoaded = 0;
    int32_t m_iPauseCounter = 0;
    int32_t m_iWaitingForSemaphore = -1;
    // Not saved: a module stopped by a limit has ended and leaves its engine in the same turn.
    bool m_bLimitStop = false;
};

// What a module instance read from a savegame is made for: the engine being loaded, the
// calling module (for "m_pChild") and whether the stack is shared. Set on the archive with
// SetContext around the reads of module instances.
struct KIModuleContext {
    CKIEngine* engine = nullptr;
    CKIModuleObject* parent = nullptr;
    bool shareStack = false;
};

// A member holding a module instance: "ModulIndex" and the instance's members; none writes an
// empty element. A load makes the instance from the AI control's template of that id; without a
// template the member stays none and counts as missing.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CKIModuleObject>& module, int flags);
