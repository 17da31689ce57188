/*
 * Runs compiled AI modules on a stack machine, and loads, copies, debugs and saves them. A
 * template is filled by LoadModule; CreateInstance copies it into an instance, which then advances
 * through repeated calls of Run. A module call moves the caller's stack into a child, and Run
 * passes down to that child until it ends and its stack comes back. The status bits, the pause
 * counter and the semaphore number decide whether a Run gets as far as Step. Saved instances are
 * rebuilt from the control's templates first and then overwritten with their saved members.
 */
#include "ai/KIModuleObject.h"

#include "ai/KIControl.h"
#include "ai/KIEngine.h"
#include "ai/KILimits.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/TextArchive.h"

#include <cstdio>
#include <cstdlib>


CKIModuleObject::CKIModuleObject(CKIEngine* engine, std::string name, std::string signature, std::string text,
                                 std::string folder, int32_t moduleId, int32_t parameterCount)
    : m_pEngine(engine), m_sName(std::move(name)), m_sSignature(std::move(signature)), m_sText(std::move(text)),
      m_sFolder(std::move(folder)), m_iModuleID(moduleId), m_iParameterCount(parameterCount)
{
}

CKIModuleObject::~CKIModuleObject() { Free(); }

// Each module owns the one it calls, so dropping m_pChild destroys the whole chain below.
void CKIModuleObject::Free()
{
    m_ModuleData.Clear();
    m_ByteCode.Assign({});
    m_pVarMap.clear();
    m_pLineTable.clear();
    m_pStack.reset();
    m_pChild.reset();
    m_arrayWatch.clear();
    m_arrayBreakpoints.clear();
}

bool CKIModuleObject::LoadModuleById(int32_t id)
{
    char path[64];
    // The id is padded with zeros to eight digits: 42 gives "00000042.mod".
    std::snprintf(path, sizeof path, "%s%08d.mod", KI_MODULE_FOLDER, id);
    return LoadModule(path);
}

// On false the module keeps its former content, because LoadModuleData takes over nothing from a
// refused file.
bool CKIModuleObject::LoadModule(const std::string& path)
{
    CEngineFile file;
    if (!file.Open(path))
        return false;
    std::vector<uint8_t> data;
    if (!file.ReadAll(data))
        return false;
    if (!LoadModuleData(data.data(), data.size())) {
        Logger().Error("CKIModuleObject::LoadModule - %s abgelehnt\n", path.c_str());
        return false;
    }
    return true;
}

// Code, data and variable map are copied, so an instance can change its variables without touching
// the template. Watches, breakpoints and the position id are not copied and start at their
// defaults.
std::unique_ptr<CKIModuleObject> CKIModuleObject::CreateInstance(CKIEngine* engine, CKIModuleObject* parent,
                                                                 bool shareStack) const
{
    auto instance = std::make_unique<CKIModuleObject>(engine, m_sName, m_sSignature, m_sText, m_sFolder, m_iModuleID,
                                                      m_iParameterCount);
    instance->m_ByteCode.Assign(m_ByteCode.Words());
    instance->m_iSpieler = m_iSpieler;
    instance->m_iPauseCounter = m_iPauseCounter;
    instance->m_iWaitingForSemaphore = m_iWaitingForSemaphore;
    instance->m_pVarMap = m_pVarMap;
    if (!m_pLineTable.empty()) {
        instance->m_pLineTable = m_pLineTable;
        instance->m_szSourcePath = m_szSourcePath;
    }
    instance->m_bLoaded = m_bLoaded;
    instance->m_iHeader = m_iHeader;
    instance->m_ModuleData.CopyFrom(m_ModuleData);
    instance->m_lStatus = KIST_RUNNING;
    instance->m_pParent = parent;
    instance->m_pStack = std::make_unique<CKIStack>();
    // Despite the parameter's name the stack is copied: later pushes and pops on one side don't
    // show on the other.
    if (parent && shareStack && parent->m_pStack)
        instance->m_pStack->AppendAll(*parent->m_pStack);
    return instance;
}

void CKIModuleObject::SetParams(const std::vector<int32_t>& params)
{
    if (!m_pStack)
        m_pStack = std::make_unique<CKIStack>();
    m_lStatus |= KIST_RUNNING;
    if (params.empty())
        return;
    // The count in params[0] is cut to the values present: {3, 7, 8} gives min(3, 2) and pushes 7
    // and 8. A negative count pushes nothing.
    const int64_t n = std::min<int64_t>(params[0], static_cast<int64_t>(params.size()) - 1);
    for (int64_t i = 1; i <= n; ++i)
        m_pStack->Push(params[static_cast<size_t>(i)]);
}

CKIModuleObject& CKIModuleObject::Innermost()
{
    CKIModuleObject* module = this;
    while (module->m_pChild)
        module = module->m_pChild.get();
    return *module;
}

// The outermost module has depth 0, a module it calls has depth 1.
int32_t CKIModuleObject::ChildDepth() const
{
    int32_t depth = 0;
    for (const CKIModuleObject* p = m_pParent; p; p = p->m_pParent)
        ++depth;
    return depth;
}

// m_bLimitStop makes each later Run return at once. It also tells the caller's Run to stop itself,
// so a whole chain of callers ends within one outer Run.
void CKIModuleObject::Stop(const char* reason)
{
    Logger().Warning("KI-Modul %d (Spieler %d, Handle %d) angehalten: %s\n", m_iModuleID, m_iSpieler, m_iPositionID,
                     reason);
    m_bLimitStop = true;
    m_lStatus = KIST_ENDED;
}

void CKIModuleObject::SendEvent(const std::vector<int32_t>& block) const
{
    if (m_pEngine && m_pEngine->GetControl())
        m_pEngine->GetControl()->OnDebuggerMessage(block);
}

// The checks run in a fixed order: limit stop, semaphore, child, pause, hold, end of code, step
// budget. Only when none of them returns is one instruction executed.
uint32_t CKIModuleObject::Run(bool hold, int32_t elapsed)
{
    if (m_bLimitStop)
        return m_lStatus;
    // A negative number means no wait. If the semaphore can't be taken, the next Run tries again;
    // once taken, this same Run goes on.
    if (m_iWaitingForSemaphore >= 0) {
        if (!m_pEngine || !m_pEngine->TakeSemaphore(m_iWaitingForSemaphore))
            return m_lStatus;
        m_iWaitingForSemaphore = -1;
    }
    if ((m_lStatus & KIST_WAIT_CHILD) && m_bStop == 0 && !m_pChild) {
        // A savegame whose child could not be made: the call returns nothing.
        m_lStatus = KIST_RUNNING;
        return m_lStatus;
    }
    // While a child runs, this module executes nothing itself; hold and elapsed go down the chain,
    // so they take effect in the innermost module.
    if ((m_lStatus & KIST_WAIT_CHILD) && m_bStop == 0) {
        const uint32_t r = m_pChild->Run(hold, elapsed);
        if (!(r & KIST_ENDED))
            return m_lStatus;
        // The flag is read before the child is released, and Stop then carries the halt one level
        // up.
        if (m_pChild->m_bLimitStop) {
            m_pChild.reset();
            Stop("aufgerufenes Modul angehalten");
            return m_lStatus;
        }
        // The event names the outermost caller, not the module that returned.
        const CKIModuleObject* outer = m_pChild.get();
        while (outer->m_pParent)
            outer = outer->m_pParent;
        SendEvent({0, KI_EVENT_CHILD_RETURNED, 3, outer->m_iSpieler, outer->m_iModuleID, outer->m_iPositionID});
        // CallModule emptied this stack, so it now holds just what the child left. If 1 and 2 were
        // handed over and the child popped both and pushed 3, the caller finds 3.
        if (m_pChild->m_pStack)
            m_pStack->AppendAll(*m_pChild->m_pStack);
        m_pChild.reset();
        // A plain assignment, which also drops KIST_WAIT_CHILD; the caller's next instruction
        // waits for the next Run.
        m_lStatus = KIST_RUNNING;
        if (m_pStack->Size() > KI_STACK_MAX)
            Stop("Stapel zu gro\xDF");
        return m_lStatus;
    }
    // Tested before hold, so a pause runs down even while the module is held. With a pause of 50
    // and 20 elapsed each time, three Runs leave 30, 10 and -10, and the fourth can execute.
    if (m_iPauseCounter > 0) {
        m_iPauseCounter -= elapsed;
        return m_lStatus;
    }
    if (hold)
        return m_lStatus;
    // The module ends in the Run after its last instruction, not together with it.
    if (m_ByteCode.AtEnd()) {
        m_lStatus = KIST_ENDED;
        return m_lStatus;
    }
    // Charged before the fetch, so a refused step leaves the instruction to be executed later.
    if (m_pEngine && !m_pEngine->ChargeSteps(*this, 1))
        return m_lStatus;
    Step();
    // Step makes a missing stack, so the pointer is valid here.
    if (m_pStack->Size() > KI_STACK_MAX)
        Stop("Stapel zu gro\xDF");
    return m_lStatus;
}

bool CKIModuleObject::Step()
{
    if (!m_pStack)
        m_pStack = std::make_unique<CKIStack>();
    CKIStack& stack = *m_pStack;
    const uint32_t word = m_ByteCode.Fetch();
    // The word 0x20000005 splits into opcode 2 and operand 5, which pushes the constant 5.
    const uint32_t opcode = (word >> 28) & 0xF;
    const uint32_t operand = word & KI_OPERAND_MASK;
    switch (opcode) {
    case KIOP_PUSH_VAR:
        stack.Push(m_ModuleData.GetValue(operand));
        break;
    // After PUSH_CONST 7, POP_VAR 3 assigns the content of slot 7 to slot 3, whereas POP_DIRECT 3
    // would store the number 7 itself.
    case KIOP_POP_VAR: {
        int32_t v = stack.Pop();
        // After a constant push the constant names a slot: its raw content is what is popped.
        if (m_iLastAction == KIOP_PUSH_CONST)
            v = m_ModuleData.GetItem(static_cast<uint32_t>(v));
        // The pop has already happened, so without a target the value is simply discarded.
        if (operand != KI_NO_TARGET)
            m_ModuleData.Assign(operand, v);
        break;
    }
    // The operand has 28 bits, so a constant lies between 0 and 268435455 and can't be negative.
    case KIOP_PUSH_CONST:
        stack.Push(static_cast<int32_t>(operand));
        break;
    case KIOP_POP_DIRECT: {
        const int32_t v = stack.Pop();
        if (operand != KI_NO_TARGET)
            m_ModuleData.SetValue(operand, v);
        break;
    }
    case KIOP_SYSCALL:
        if (m_pEngine)
            m_pEngine->KIDispatchSystemCall(operand, stack, m_ModuleData, *this);
        break;
    case KIOP_CALL_MODULE:
        CallModule(operand);
        break;
    // Unlike a call, this sets no wait status here.
    case KIOP_START_MODULE:
        if (m_pEngine)
            m_pEngine->StartModuleHandle(static_cast<int32_t>(operand), this);
        break;
    case KIOP_JUMP:
        m_ByteCode.SetCodePt(static_cast<int32_t>(operand));
        break;
    case KIOP_JUMP_ZERO:
        if (stack.Pop() == 0)
            m_ByteCode.SetCodePt(static_cast<int32_t>(operand));
        break;
    case KIOP_JUMP_NOT_ZERO:
        if (stack.Pop() != 0)
            m_ByteCode.SetCodePt(static_cast<int32_t>(operand));
        break;
    // Opcodes 10 to 15 do nothing, but still count as the last action.
    default:
        break;
    }
    // Set only after the switch, since KIOP_POP_VAR must see the opcode of the instruction before
    // it.
    m_iLastAction = static_cast<int32_t>(opcode);
    return true;
}

// If there is no template for the id, the caller keeps its stack and simply goes on with its next
// instruction.
void CKIModuleObject::CallModule(uint32_t moduleId)
{
    if (!m_pEngine || !m_pEngine->GetControl())
        return;
    const CKIModuleObject* moduleTemplate = m_pEngine->GetControl()->FindTemplate(static_cast<int32_t>(moduleId));
    if (!moduleTemplate)
        return;
    // Tests the depth the child would get, so depths 0 to KI_CHILD_DEPTH_MAX - 1 can occur. Going
    // beyond stops this module and, through Run, its callers.
    if (ChildDepth() + 1 >= KI_CHILD_DEPTH_MAX) {
        Stop("zu tief geschachtelte Modulaufrufe");
        return;
    }
    std::unique_ptr<CKIModuleObject> child = moduleTemplate->CreateInstance(m_pEngine, nullptr, false);
    if (!child)
        return;
    m_lStatus |= KIST_WAIT_CHILD;
    // The whole stack moves to the child, not just its parameters; it must be appended before it
    // is cleared below.
    child->m_pStack->AppendAll(*m_pStack);
    child->m_pParent = this;
    m_pStack->Clear();
    child->m_iSpieler = m_iSpieler;
    child->m_bStop = m_bStop;
    child->m_iPositionID = m_iPositionID;
    // Read now, because the move leaves child empty and the event still needs the id.
    const int32_t childId = child->m_iModuleID;
    m_pChild = std::move(child);
    SendEvent({0, KI_EVENT_CHILD_CALLED, 5, m_iSpieler, m_iModuleID, m_iPositionID, static_cast<int32_t>(m_lStatus),
               childId});
}

// ---- debugger ----

CKIWatchCondition::CKIWatchCondition(const std::string& expression, int32_t comparison, const std::string& value)
    : m_Comparison(comparison), m_Value(std::atoi(value.c_str())), m_Index(-1)
{
    // "a[3]" gives the name "a" and index 3. Without a bracket the whole text is the name, and the
    // index stays -1, as it does when the closing bracket is absent.
    const size_t open = expression.find('[');
    m_Name = expression.substr(0, open);
    if (open != std::string::npos) {
        const size_t close = expression.find(']', open);
        if (close != std::string::npos)
            m_Index = std::atoi(expression.substr(open + 1, close - open - 1).c_str());
    }
}

bool CKIWatchCondition::Test(int32_t v) const
{
    switch (m_Comparison) {
    case 0: return v == m_Value;
    case 1: return v != m_Value;
    case 2: return v > m_Value;
    case 3: return v < m_Value;
    case 4: return v >= m_Value;
    case 5: return v <= m_Value;
    // An unknown comparison code never fires.
    default: return false;
    }
}

int32_t CKIModuleObject::LineOfCode(int32_t position) const
{
    for (size_t i = m_pLineTable.size(); i-- > 0;)
        if (m_pLineTable[i] <= position)
            return static_cast<int32_t>(i);
    return 0;
}

// Compares lines, not code positions, so a breakpoint matches at each instruction of its line.
int32_t CKIModuleObject::CheckBreakpoints() const
{
    const int32_t line = GetCurrentLine();
    for (size_t i = 0; i < m_arrayBreakpoints.size(); ++i)
        if (m_arrayBreakpoints[i]->Get() == line)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CKIModuleObject::CheckWatches()
{
    for (size_t w = 0; w < m_arrayWatch.size(); ++w) {
        const CKIWatchCondition& watch = *m_arrayWatch[w];
        for (const KIVarMapEntry& entry : m_pVarMap) {
            if (entry.name != watch.GetName())
                continue;
            bool found = false;
            int32_t value = 0;
            if (!(entry.ref & KI_REF_ARRAY)) {
                value = (entry.ref & KI_REF_REFERENCE) ? m_ModuleData.GetItem(entry.ref) : m_ModuleData.GetArray(entry.ref);
                found = true;
            } else if (CKIMemoryMap* array = m_ModuleData.FindArray(entry.ref)) {
                // An element that isn't there is no hit; it isn't treated as 0.
                if (const int32_t* element = array->Entries().Lookup(static_cast<uint32_t>(watch.GetIndex()))) {
                    value = *element;
                    found = true;
                }
            }
            if (found && watch.Test(value)) {
                // A watch fires once. The returned index is its place before removal, later
                // watches move down by one, and the reference to it is dead, so the function
                // returns at once.
                m_arrayWatch.erase(m_arrayWatch.begin() + static_cast<std::ptrdiff_t>(w));
                return static_cast<int32_t>(w);
            }
        }
    }
    return -1;
}

bool CKIModuleObject::RemoveBreakpoint(int32_t index)
{
    // The sign is tested first, as the cast would turn a negative index into a huge one.
    if (index < 0 || static_cast<size_t>(index) >= m_arrayBreakpoints.size())
        return false;
    m_arrayBreakpoints.erase(m_arrayBreakpoints.begin() + index);
    return true;
}

// ---- saved form ----

bool CKIModuleObject::Serialize(CTextArchive& a)
{
    // The same calls read and write. Names, variable map and line table aren't saved; a loaded
    // instance has them from its template.
    a.MemberObject("m_ModuleData", m_ModuleData, 0);
    a.MemberObject("m_ByteCode", m_ByteCode, 0);
    a.MemberDword("m_lStatus", m_lStatus, 0);
    a.MemberInt("m_bStop", m_bStop, 0);
    a.MemberInt("m_iLastAction", m_iLastAction, 0);
    a.MemberInt("m_iParameterCount", m_iParameterCount, 0);
    a.MemberInt("m_iPositionID", m_iPositionID, 0);
    a.MemberInt("m_iSpieler", m_iSpieler, 0);
    a.MemberInt("m_bLoaded", m_bLoaded, 0);
    a.MemberInt("m_iPauseCounter", m_iPauseCounter, 0);
    a.MemberInt("m_iWaitingForSemaphore", m_iWaitingForSemaphore, 0);
    if (!m_pStack)
        m_pStack = std::make_unique<CKIStack>();
    a.MemberObject("m_pStack", *m_pStack, 0);
    // A saved status may still say it waits for a child here; Run then resets it to running.
    if (a.IsLoading() && !a.HasMember("m_pChild"))
        return true;
    if (!a.IsLoading() && !m_pChild)
        return true;
    KIModuleContext* previous = a.GetContext<KIModuleContext>();
    // Makes this module the parent of the child being read, so the links upward are restored level
    // by level.
    KIModuleContext own{m_pEngine, this, false};
    a.SetContext(&own);
    a.Member("m_pChild", m_pChild, -1);
    KIModuleContext after{m_pEngine, m_pParent, true};
    a.SetContext(previous ? previous : &after);
    return true;
}

bool SerializeRecord(CTextArchive& a, std::unique_ptr<CKIModuleObject>& module, int flags)
{
    if (!a.IsLoading()) {
        if (!module)
            return true;
        // The id is written first because a load needs it to choose the template before it can
        // read the other members.
        int32_t id = module->GetModuleID();
        a.MemberInt("ModulIndex", id, 0);
        module->Serialize(a);
        return true;
    }
    module.reset();
    int32_t id = 0;
    if (!a.HasMember("ModulIndex") || !a.MemberInt("ModulIndex", id, 0))
        return a.MissingMember(flags);
    const KIModuleContext* context = a.GetContext<KIModuleContext>();
    // With no context, engine or control there is no template, and the module is left out like one
    // with an unknown id.
    CKIControl* control = context && context->engine ? context->engine->GetControl() : nullptr;
    const CKIModuleObject* moduleTemplate = control ? control->FindTemplate(id) : nullptr;
    if (moduleTemplate)
        module = moduleTemplate->CreateInstance(context->engine, context->parent, context->shareStack);
    if (!module) {
        Logger().Warning("CKIEngine: Modul %d unbekannt, ausgelassen.\n", id);
        return a.MissingMember(flags);
    }
    // A shared stack is a copy made at the start; the saved stack replaces it.
    module->Serialize(a);
    return true;
}
