// CKIEngine: the system-call dispatcher and the operators on plain values, the engine's value
// map, goto marks, semaphores, the global list, the global arrays with their record tables,
// script arrays and the control of other modules. The numbers are part of the compiled module
// format: each must keep its meaning.
#include "ai/KIControl.h"
#include "ai/KIEngine.h"

#include <climits>

namespace {
// The natives some operators ask: the player's nation, a type in the upgrade range, and the
// question of the global-list sweep.
constexpr uint32_t kKINativeGetNation = 131;
constexpr uint32_t kKINativeIsGuidInUpgradeRange = 145;
constexpr uint32_t kKINativeSweepQuestion = 310;
// The debugger request that pauses the whole AI.
// Row of the global arrays that holds the record counts of the record tables, and the row
// distance of a table's columns.
constexpr int32_t kKIRecordCountRow = 0;
constexpr int32_t kKIRecordColumnStride = 10000;
constexpr int32_t kKIRecordColumns = 7;

int32_t KIAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t KISub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t KIMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// Division by 0 divides by 1, as Fixed does; INT_MIN / -1 wraps to INT_MIN instead of trapping.
int32_t KIDiv(int32_t a, int32_t b)
{
    if (b == 0)
        b = 1;
    if (b == -1)
        return KISub(0, a);
    return a / b;
}
int32_t KIMod(int32_t a, int32_t b)
{
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}
int32_t KIBool(bool v) { return v ? 1 : 0; }
} // namespace

void CKIEngine::KIDispatchSystemCall(uint32_t number, CKIStack& stack, CDataObject& data, CKIModuleObject& module)
{
    if (RunValueOperator(number, stack, data, module) || RunListOperator(number, stack, data, module))
        return;
    CKINatives* natives = m_pControl ? m_pControl->GetNatives() : nullptr;
    if (natives && natives->Call(number, module, stack, data))
        return;
    // An unassigned number empties the stack.
    stack.Clear();
}

bool CKIEngine::RunValueOperator(uint32_t number, CKIStack& stack, CDataObject& data, CKIModuleObject& module)
{
    auto native = [&](uint32_t n) {
        CKINatives* natives = m_pControl ? m_pControl->GetNatives() : nullptr;
        if (natives)
            natives->Call(n, module, stack, data);
        else
            stack.Push(0);
    };
    auto binary = [&](auto op) {
        const int32_t b = stack.Pop();
        const int32_t a = stack.Pop();
        stack.Push(op(a, b));
    };
    switch (number) {
    // ---- arithmetic and bits: pops B, A ----
    case 1: binary(KIAdd); return true;
    case 2: binary(KISub); return true;
    case 3: binary(KIMul); return true;
    case 4: binary(KIDiv); return true;
    case 5: binary([](int32_t a, int32_t b) { return a & b; }); return true;
    case 6: binary([](int32_t a, int32_t b) { return a | b; }); return true;
    case 7: binary([](int32_t a, int32_t b) { return a ^ b; }); return true;
    case 8: binary(KIMod); return true;
    // ---- comparisons and logic ----
    case 10: binary([](int32_t a, int32_t b) { return KIBool(a > b); }); return true;
    case 11: binary([](int32_t a, int32_t b) { return KIBool(a < b); }); return true;
    case 12: case 280: case 281: case 282: binary([](int32_t a, int32_t b) { return KIBool(a == b); }); return true;
    case 13: case 283: case 284: case 285: binary([](int32_t a, int32_t b) { return KIBool(a != b); }); return true;
    case 14: binary([](int32_t a, int32_t b) { return KIBool(a >= b); }); return true;
    case 15: binary([](int32_t a, int32_t b) { return KIBool(a <= b); }); return true;
    case 20: binary([](int32_t a, int32_t b) { return KIBool(a != 0 && b != 0); }); return true;
    case 21: binary([](int32_t a, int32_t b) { return KIBool(a != 0 || b != 0); }); return true;
    case 22: stack.Push(KIBool(stack.Pop() == 0)); return true;
    // ---- variable read ----
    case 23: {
        stack.Pop();
        const uint32_t ref = static_cast<uint32_t>(stack.Pop());
        stack.Push(data.GetArray(ref));
        return true;
    }
    // ---- engine values ----
    case 30: {
        const int32_t v = stack.Pop();
        m_iValues[stack.Pop()] = v;
        return true;
    }
    case 27: {
        const uint32_t ref = static_cast<uint32_t>(stack.Pop());
        m_iValues[stack.Pop()] = data.GetItem(ref);
        return true;
    }
    case 31: {
        const int32_t* v = m_iValues.Lookup(stack.Pop());
        stack.Push(v ? *v : 0);
        return true;
    }
    case 296:
    case 297: {
        const int32_t key = stack.Pop();
        const int32_t d = stack.Pop();
        if (int32_t* v = m_iValues.Lookup(key))
            *v = number == 296 ? KIAdd(*v, d) : KISub(*v, d);
        return true;
    }
    // ---- goto marks ----
    case 84: {
        const int32_t key = stack.Pop();
        int32_t& mark = m_mapGoto[key];
        if (mark == 0)
            mark = 1;
        stack.Push(mark);
        return true;
    }
    case 219: m_mapGoto.erase(stack.Pop()); return true;
    // ---- semaphores ----
    case 47: m_bSemaphoren[stack.Pop()] = true; return true;
    case 48:
        if (bool* flag = m_bSemaphoren.Lookup(stack.Pop()))
            *flag = false;
        return true;
    case 49: {
        const bool* flag = m_bSemaphoren.Lookup(stack.Pop());
        stack.Push(KIBool(flag && *flag));
        return true;
    }
    // ---- global list ----
    case 24:
    case 29: {
        const int32_t x = stack.Pop();
        if (!ChargeSteps(module, static_cast<int64_t>(m_listGlobal.size())))
            return true;
        int32_t count = 0;
        for (int32_t v : m_listGlobal)
            count += KIBool(v == x);
        stack.Push(number == 24 ? KIBool(count > 0) : count);
        return true;
    }
    case 32: stack.Push(m_listGlobal.empty() ? 0 : m_listGlobal.front()); return true;
    case 33:
        if (!m_listGlobal.empty())
            m_listGlobal.erase(m_listGlobal.begin());
        return true;
    case 34: {
        const int32_t x = stack.Pop();
        if (x != 0 && CanGrow(module, m_listGlobal.size(), 1))
            m_listGlobal.push_back(x);
        return true;
    }
    case 35: {
        const int32_t i = stack.Pop();
        const int32_t v = stack.Pop();
        if (i >= 0 && static_cast<size_t>(i) < m_listGlobal.size() && CanGrow(module, m_listGlobal.size(), 1))
            m_listGlobal.insert(m_listGlobal.begin() + i, v);
        return true;
    }
    case 40: stack.Push(static_cast<int32_t>(m_listGlobal.size())); return true;
    case 28: {
        const int32_t n = stack.Pop();
        const size_t m = n <= 0 ? 0 : std::min(static_cast<size_t>(n), m_listGlobal.size());
        if (!ChargeSteps(module, static_cast<int64_t>(m)))
            return true;
        int32_t count = 0;
        // The list is read by index each time: the native cannot change it.
        for (size_t i = 0; i < m && i < m_listGlobal.size(); ++i) {
            stack.Push(m_listGlobal[i]);
            native(kKINativeIsGuidInUpgradeRange);
            count += KIBool(stack.Pop() != 0);
        }
        stack.Push(count);
        return true;
    }
    case 2820: {
        const int32_t x = stack.Pop();
        if (!ChargeSteps(module, static_cast<int64_t>(m_listGlobal.size())))
            return true;
        for (size_t i = m_listGlobal.size(); i-- > 0;) {
            if (i >= m_listGlobal.size())
                continue;
            stack.Push(x);
            stack.Push(m_listGlobal[i]);
            native(kKINativeSweepQuestion);
            if (stack.Pop() == 1 && i < m_listGlobal.size())
                m_listGlobal.erase(m_listGlobal.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return true;
    }
    // ---- global arrays ----
    case 36: case 38: case 41: case 43: case 44: {
        const int32_t c = stack.Pop();
        const int32_t b = stack.Pop();
        const int32_t a = stack.Pop();
        const KIIntMap* row = m_arrayGlobal.Lookup(a);
        if (row && !row->contains(b) && !CanGrow(module, row->size(), 1))
            return true;
        SetGlobal(a, b, c);
        return true;
    }
    case 37: case 46: {
        const int32_t b = stack.Pop();
        const int32_t a = stack.Pop();
        stack.Push(GetGlobal(a, b));
        return true;
    }
    case 39: case 42: case 45: {
        stack.Pop();
        const int32_t b = stack.Pop();
        const int32_t a = stack.Pop();
        stack.Push(GetGlobal(a, b));
        return true;
    }
    case 186: case 187: case 188: case 189:
        stack.Pop();
        [[fallthrough]];
    case 2800: {
        const int32_t b = stack.Pop();
        const int32_t a = stack.Pop();
        const KIIntMap* row = m_arrayGlobal.Lookup(a);
        if (row && !ChargeSteps(module, static_cast<int64_t>(row->size())))
            return true;
        stack.Push(RemoveGlobal(a, b));
        return true;
    }
    case 447: {
        const int32_t n = stack.Pop();
        const int32_t a = stack.Pop();
        int32_t found = -1;
        int32_t looked = 0;
        for (int32_t j = 1; j < n; ++j) {
            if (++looked > KI_LIST_MAX) {
                module.Stop("zu lange Suche in einem globalen Feld");
                return true;
            }
            if (GetGlobal(a, j) == 0) {
                SetGlobal(a, j, 1);
                found = j;
                break;
            }
        }
        if (!ChargeSteps(module, looked))
            return true;
        stack.Push(found);
        return true;
    }
    // ---- record tables ----
    case 271: {
        int32_t v[kKIRecordColumns];
        for (int c = kKIRecordColumns - 1; c >= 0; --c)
            v[c] = stack.Pop();
        const int32_t k = stack.Pop();
        const int32_t n = GetGlobal(kKIRecordCountRow, k);
        if (n < 0 || n >= KI_LIST_MAX) {
            module.Stop("Datensatztabelle zu gro\xDF");
            return true;
        }
        for (int c = 0; c < kKIRecordColumns; ++c)
            SetGlobal(KIAdd(k, (c + 1) * kKIRecordColumnStride), n, v[c]);
        SetGlobal(kKIRecordCountRow, k, n + 1);
        stack.Push(n);
        return true;
    }
    case 272: {
        uint32_t r[kKIRecordColumns];
        for (int c = kKIRecordColumns - 1; c >= 0; --c)
            r[c] = static_cast<uint32_t>(stack.Pop());
        const int32_t n = stack.Pop();
        const int32_t k = stack.Pop();
        for (int c = 0; c < kKIRecordColumns; ++c)
            data.SetValue(r[c], GetGlobal(KIAdd(k, (c + 1) * kKIRecordColumnStride), n));
        const KIIntMap* counts = m_arrayGlobal.Lookup(kKIRecordCountRow);
        const int32_t* count = counts ? counts->Lookup(k) : nullptr;
        if (!count || *count <= 0) {
            stack.Push(-1);
            return true;
        }
        SetGlobal(kKIRecordCountRow, k, *count - 1);
        for (int c = 0; c < kKIRecordColumns; ++c)
            RemoveGlobal(KIAdd(k, (c + 1) * kKIRecordColumnStride), n);
        stack.Push(n);
        return true;
    }
    case 273: {
        const int32_t n = stack.Pop();
        const int32_t k = stack.Pop();
        const KIIntMap* counts = m_arrayGlobal.Lookup(kKIRecordCountRow);
        const int32_t* count = counts ? counts->Lookup(k) : nullptr;
        if (!count)
            return true;
        SetGlobal(kKIRecordCountRow, k, KISub(*count, 1));
        for (int c = 0; c < kKIRecordColumns; ++c)
            RemoveGlobal(KIAdd(k, (c + 1) * kKIRecordColumnStride), n);
        return true;
    }
    case 316: {
        const int32_t v1 = stack.Pop();
        const int32_t v2 = stack.Pop();
        const int32_t k = stack.Pop();
        const KIIntMap* counts = m_arrayGlobal.Lookup(kKIRecordCountRow);
        const int32_t* count = counts ? counts->Lookup(k) : nullptr;
        int32_t found = 0;
        if (count && *count > 0 && ChargeSteps(module, *count)) {
            for (int32_t n = 0; n < *count && !found; ++n)
                found = KIBool(GetGlobal(KIAdd(k, kKIRecordColumnStride), n) == v1 &&
                             GetGlobal(KIAdd(k, 2 * kKIRecordColumnStride), n) == v2);
        } else if (module.IsStoppedByLimit()) {
            return true;
        }
        stack.Push(found);
        return true;
    }
    // ---- script arrays ----
    case 51: case 55: case 61: case 65: {
        const int32_t k = stack.Pop();
        CKIMemoryMap* array = data.FindArray(static_cast<uint32_t>(stack.Pop()));
        if (!array)
            return true;
        if (!array->Entries().contains(static_cast<uint32_t>(k)) && !CanGrow(module, array->Size(), 1))
            return true;
        stack.Push(array->Get(static_cast<uint32_t>(k)));
        return true;
    }
    case 52: case 56: case 62: case 66:
    case 54: case 58: case 64: case 68: {
        int32_t v = stack.Pop();
        const bool fromSlot = number == 54 || number == 58 || number == 64 || number == 68;
        if (fromSlot)
            v = data.GetItem(static_cast<uint32_t>(v));
        const int32_t k = stack.Pop();
        CKIMemoryMap* array = data.FindArray(static_cast<uint32_t>(stack.Pop()));
        if (!array)
            return true;
        if (!array->Entries().contains(static_cast<uint32_t>(k)) && !CanGrow(module, array->Size(), 1))
            return true;
        array->SetAt(static_cast<uint32_t>(k), v);
        return true;
    }
    case 53: case 57: case 63: case 67: {
        CKIMemoryMap* second = data.FindArray(static_cast<uint32_t>(stack.Pop()));
        CKIMemoryMap* first = data.FindArray(static_cast<uint32_t>(stack.Pop()));
        if (first && second && ChargeSteps(module, static_cast<int64_t>(first->Size())))
            first->CopyInto(*second);
        return true;
    }
    // ---- control of modules ----
    case 26: ResumeAll(); return true;
    case 25: StopOthers(&module); return true;
    case 396:
        if (m_pControl)
            m_pControl->OnDebuggerMessage({0, KI_REQ_PAUSE, 0});
        return true;
    // ---- answers derived from the player's nation ----
    case 164: {
        const int32_t x = stack.Pop();
        native(kKINativeGetNation);
        stack.Pop();
        stack.Push(x);
        return true;
    }
    case 278: {
        native(kKINativeGetNation);
        const int32_t r = stack.Pop();
        stack.Push(r == 4 ? 2005 : r == 5 ? 2306 : 0);
        return true;
    }
    case 288: {
        const int32_t x = stack.Pop();
        stack.Push(x == 4 ? 2005 : x == 5 ? 2306 : 0);
        return true;
    }
    case 307: {
        native(kKINativeGetNation);
        const int32_t r = stack.Pop();
        if (r >= 0 && r <= 2)
            stack.Push(1630 + 1000 * r);
        return true;
    }
    case 309: {
        native(kKINativeGetNation);
        stack.Push(KIAdd(KIMul(1000, stack.Pop()), 1680));
        return true;
    }
    case 308: stack.Push(5010); return true;
    // ---- other tests ----
    case 182: {
        const int32_t x = stack.Pop();
        stack.Push(KIBool(x >= 4000 && x <= 4069));
        return true;
    }
    case 190: {
        const int32_t y = stack.Pop();
        const int32_t x = stack.Pop();
        const int32_t bottom = stack.Pop();
        const int32_t right = stack.Pop();
        const int32_t top = stack.Pop();
        const int32_t left = stack.Pop();
        stack.Push(KIBool(left <= x && x < right && top <= y && y < bottom));
        return true;
    }
    case 209: case 264: stack.Pop(); stack.Push(0); return true;
    default:
        return false;
    }
}

bool CKIEngine::CanGrow(CKIModuleObject& module, size_t size, int64_t more)
{
    if (static_cast<int64_t>(size) + more <= KI_LIST_MAX)
        return ChargeSteps(module, more);
    module.Stop("Liste zu lang");
    return false;
}
