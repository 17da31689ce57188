// CKIEngine: the system-call dispatcher and the operators on plain values, the engine's value
// map, goto marks, semaphores, the global list, the global arrays with their record tables,
// script arrays and the control of other modules. The numbers are part of the compiled module
// format: each must keep its meaning.
#include "ai/KIControl.h"
#include "ai/KIEngine.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace {
// The natives some operators ask: the player's nation, a type in the upgrade range, and the
// question of the global-list sweep.
constexpr uint32_t kKINativeGetNation = 131;
// Asked once per list element by glist_count_upgrades: the element goes in on the stack, and an
// answer other than 0 counts it.
constexpr uint32_t kKINativeIsGuidInUpgradeRange = 145;
// Asked by glist_sweep with the swept value and one list element on the stack; an answer of
// exactly 1 removes the element.
constexpr uint32_t kKINativeSweepQuestion = 310;
// Row of the global arrays that holds the record counts of the record tables, and the row
// distance of a table's columns.
constexpr int32_t kKIRecordCountRow = 0;
// Column c of table k lives in row k + (c + 1) * 10000, so table 5 uses rows 10005, 20005 and so
// on up to 70005. Table keys 10000 apart would share rows: 10005 is also the first column of table
// 5.
constexpr int32_t kKIRecordColumnStride = 10000;
constexpr int32_t kKIRecordColumns = 7;

// Adds in unsigned arithmetic because signed overflow is undefined in C++; scripts get wraparound
// instead, so INT_MAX + 1 gives INT_MIN.
int32_t KIAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t KISub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// Wraps the same way and keeps the low 32 bits: 65536 * 65536 gives 0.
int32_t KIMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// Division by 0 divides by 1, as Fixed does; INT_MIN / -1 wraps to INT_MIN instead of trapping.
int32_t KIDiv(int32_t a, int32_t b)
{
    if (b == 0)
        b = 1;
    if (b == -1)
        return KISub(0, a);
    // Truncates toward zero: -7 / 2 gives -3.
    return a / b;
}
int32_t KIMod(int32_t a, int32_t b)
{
    // Matches KIDiv, where a divisor of 0 counts as 1 and leaves no remainder. The case -1 has
    // remainder 0 for every a and is answered here because INT_MIN % -1 overflows.
    if (b == 0 || b == -1)
        return 0;
    // The remainder takes the sign of the dividend: -7 % 3 gives -1.
    return a % b;
}
int32_t KIBool(bool v) { return v ? 1 : 0; }
} // namespace

// Offers the number to the value operators, then the list operators, then the natives; the first
// to claim it ends the call. An operator therefore hides a native with the same number.
void CKIEngine::KIDispatchSystemCall(uint32_t number, CKIStack& stack, CDataObject& data, CKIModuleObject& module)
{
    if (RunValueOperator(number, stack, data, module) || RunListOperator(number, stack, data, module))
        return;
    // Without a control object there are no natives, and a number that no operator claims then
    // falls through to the clearing of the stack.
    CKINatives* natives = m_pControl ? m_pControl->GetNatives() : nullptr;
    if (natives && natives->Call(number, module, stack, data))
        return;
    // An unassigned number empties the stack.
    stack.Clear();
}

// Answers true as soon as a row exists, even if its executor gave up without pushing. The
// dispatcher must not try a native after an operator has popped its arguments.
bool CKIEngine::RunValueOperator(uint32_t number, CKIStack& stack, CDataObject& data, CKIModuleObject& module)
{
    const ValueOperator* row = FindValueOperator(number);
    if (!row)
        return false;
    // The number travels with the call so that an executor shared by several rows can tell which
    // one runs it, as glistCount and valueAddSub do.
    row->run(*this, {number, stack, data, module});
    return true;
}

// Binary search over the ascending table. lower_bound returns the first row not below the number,
// so the equality test is needed: 9 lands on row 10 and gives null.
const CKIEngine::ValueOperator* CKIEngine::FindValueOperator(uint32_t number)
{
    const std::span<const ValueOperator> rows = ValueOperators();
    auto it = std::lower_bound(rows.begin(), rows.end(), number,
                               [](const ValueOperator& row, uint32_t n) { return row.number < n; });
    return it != rows.end() && it->number == number ? &*it : nullptr;
}

// Builds the operator table. The shared executors are static constexpr, which lets the captureless
// lambdas in the rows use them without capturing anything.
std::span<const CKIEngine::ValueOperator> CKIEngine::ValueOperators()
{
    using Call = ValueOperatorCall;
    // Runs a native from inside an operator. The caller pushes the arguments first and pops the
    // answer afterwards; without natives a 0 is pushed so that this pop finds an answer.
    static constexpr auto native = [](CKIEngine& e, const Call& c, uint32_t n) {
        CKINatives* natives = e.m_pControl ? e.m_pControl->GetNatives() : nullptr;
        if (natives)
            natives->Call(n, c.module, c.stack, c.data);
        else
            c.stack.Push(0);
    };
    // Pops B, A.
    static constexpr auto binary = [](CKIStack& stack, auto op) {
        // The right operand was pushed last and comes off first: pushing 7, then 2, and calling
        // sub gives 7 - 2 = 5.
        const int32_t b = stack.Pop();
        const int32_t a = stack.Pop();
        stack.Push(op(a, b));
    };
    static constexpr auto eq = [](CKIEngine&, const Call& c) {
        binary(c.stack, [](int32_t a, int32_t b) { return KIBool(a == b); });
    };
    static constexpr auto ne = [](CKIEngine&, const Call& c) {
        binary(c.stack, [](int32_t a, int32_t b) { return KIBool(a != b); });
    };
    static constexpr auto valueAddSub = [](CKIEngine& e, const Call& c) {
        // The key lies on top of the amount. Only a value that already exists is changed; an
        // unknown key is not created, and nothing is pushed in either case.
        const int32_t key = c.stack.Pop();
        const int32_t d = c.stack.Pop();
        if (int32_t* v = e.m_iValues.Lookup(key))
            *v = c.number == 296 ? KIAdd(*v, d) : KISub(*v, d);
    };
    static constexpr auto glistCount = [](CKIEngine& e, const Call& c) {
        const int32_t x = c.stack.Pop();
        // The scan visits the whole list, so its full length is charged beforehand; on refusal the
        // operator ends without an answer.
        if (!e.ChargeSteps(c.module, static_cast<int64_t>(e.m_listGlobal.size())))
            return;
        int32_t count = 0;
        for (int32_t v : e.m_listGlobal)
            count += KIBool(v == x);
        // Number 24 asks whether x occurs, number 29 how often: with 3, 5, 3 in the list and x = 3
        // they push 1 and 2.
        c.stack.Push(c.number == 24 ? KIBool(count > 0) : count);
    };
    static constexpr auto globalSet = [](CKIEngine& e, const Call& c) {
        const int32_t v = c.stack.Pop();
        const int32_t b = c.stack.Pop();
        const int32_t a = c.stack.Pop();
        // The growth check applies when an existing row would gain a new entry. Overwriting an
        // entry costs nothing, and a row that does not exist yet passes unchecked.
        const KIIntMap* row = e.m_arrayGlobal.Lookup(a);
        if (row && !row->contains(b) && !e.CanGrow(c.module, row->size(), 1))
            return;
        e.SetGlobal(a, b, v);
    };
    static constexpr auto globalGet = [](CKIEngine& e, const Call& c) {
        const int32_t b = c.stack.Pop();
        const int32_t a = c.stack.Pop();
        c.stack.Push(e.GetGlobal(a, b));
    };
    static constexpr auto globalGet3 = [](CKIEngine& e, const Call& c) {
        // Drops the extra top argument, then goes on as the two-argument read.
        c.stack.Pop();
        globalGet(e, c);
    };
    static constexpr auto globalRemove = [](CKIEngine& e, const Call& c) {
        const int32_t b = c.stack.Pop();
        const int32_t a = c.stack.Pop();
        // Removal is charged by the size of the row before anything changes; an absent row costs
        // nothing.
        const KIIntMap* row = e.m_arrayGlobal.Lookup(a);
        if (row && !e.ChargeSteps(c.module, static_cast<int64_t>(row->size())))
            return;
        c.stack.Push(e.RemoveGlobal(a, b));
    };
    static constexpr auto globalRemove3 = [](CKIEngine& e, const Call& c) {
        c.stack.Pop();
        globalRemove(e, c);
    };
    static constexpr auto arrayGet = [](CKIEngine& e, const Call& c) {
        const int32_t k = c.stack.Pop();
        CKIMemoryMap* array = c.data.FindArray(static_cast<uint32_t>(c.stack.Pop()));
        if (!array)
            return;
        // Reading an absent key goes through the same growth check as writing one; a key already
        // present is read without charge.
        if (!array->Entries().contains(static_cast<uint32_t>(k)) && !e.CanGrow(c.module, array->Size(), 1))
            return;
        c.stack.Push(array->Get(static_cast<uint32_t>(k)));
    };
    // fromSlot: the value is read from the script variable the popped reference names.
    static constexpr auto arraySet = [](CKIEngine& e, const Call& c, bool fromSlot) {
        // With fromSlot the popped number is a variable reference, replaced here by the variable's
        // content before the key and the array are popped.
        int32_t v = c.stack.Pop();
        if (fromSlot)
            v = c.data.GetItem(static_cast<uint32_t>(v));
        const int32_t k = c.stack.Pop();
        CKIMemoryMap* array = c.data.FindArray(static_cast<uint32_t>(c.stack.Pop()));
        if (!array)
            return;
        if (!array->Entries().contains(static_cast<uint32_t>(k)) && !e.CanGrow(c.module, array->Size(), 1))
            return;
        array->SetAt(static_cast<uint32_t>(k), v);
    };
    static constexpr auto arraySetValue = [](CKIEngine& e, const Call& c) { arraySet(e, c, false); };
    static constexpr auto arraySetItem = [](CKIEngine& e, const Call& c) { arraySet(e, c, true); };
    static constexpr auto arrayCopy = [](CKIEngine& e, const Call& c) {
        // The destination lies on top, the source below it. The cost is the source's size, and
        // nothing is copied unless both references name an array.
        CKIMemoryMap* second = c.data.FindArray(static_cast<uint32_t>(c.stack.Pop()));
        CKIMemoryMap* first = c.data.FindArray(static_cast<uint32_t>(c.stack.Pop()));
        if (first && second && e.ChargeSteps(c.module, static_cast<int64_t>(first->Size())))
            first->CopyInto(*second);
    };
    static constexpr auto dropZero = [](CKIEngine&, const Call& c) {
        // Replaces the top value by 0, whatever it was; on an empty stack the pop gives 0 and the
        // push leaves one value.
        c.stack.Pop();
        c.stack.Push(0);
    };

    // By ascending number. A row without a name shares its executor with a lower number that
    // has one: the assembler names only the lowest.
    static constexpr ValueOperator kRows[] = {
        // ---- arithmetic and bits: pops B, A ----
        {1, "add", [](CKIEngine&, const Call& c) { binary(c.stack, KIAdd); }},
        {2, "sub", [](CKIEngine&, const Call& c) { binary(c.stack, KISub); }},
        {3, "mul", [](CKIEngine&, const Call& c) { binary(c.stack, KIMul); }},
        {4, "div", [](CKIEngine&, const Call& c) { binary(c.stack, KIDiv); }},
        {5, "and", [](CKIEngine&, const Call& c) { binary(c.stack, [](int32_t a, int32_t b) { return a & b; }); }},
        {6, "or", [](CKIEngine&, const Call& c) { binary(c.stack, [](int32_t a, int32_t b) { return a | b; }); }},
        {7, "xor", [](CKIEngine&, const Call& c) { binary(c.stack, [](int32_t a, int32_t b) { return a ^ b; }); }},
        {8, "mod", [](CKIEngine&, const Call& c) { binary(c.stack, KIMod); }},
        // ---- comparisons and logic ----
        {10, "gt", [](CKIEngine&, const Call& c) { binary(c.stack, [](int32_t a, int32_t b) { return KIBool(a > b); }); }},
        {11, "lt", [](CKIEngine&, const Call& c) { binary(c.stack, [](int32_t a, int32_t b) { return KIBool(a < b); }); }},
        {12, "eq", eq},
        {13, "ne", ne},
        {14, "ge", [](CKIEngine&, const Call& c) { binary(c.stack, [](int32_t a, int32_t b) { return KIBool(a >= b); }); }},
        {15, "le", [](CKIEngine&, const Call& c) { binary(c.stack, [](int32_t a, int32_t b) { return KIBool(a <= b); }); }},
        {20, "land",
         [](CKIEngine&, const Call& c) { binary(c.stack, [](int32_t a, int32_t b) { return KIBool(a != 0 && b != 0); }); }},
        {21, "lor",
         [](CKIEngine&, const Call& c) { binary(c.stack, [](int32_t a, int32_t b) { return KIBool(a != 0 || b != 0); }); }},
        {22, "not", [](CKIEngine&, const Call& c) { c.stack.Push(KIBool(c.stack.Pop() == 0)); }},
        // ---- variable read ----
        {23, "readvar",
         [](CKIEngine&, const Call& c) {
             // The top value is discarded; the reference that counts lies below it.
             c.stack.Pop();
             const uint32_t ref = static_cast<uint32_t>(c.stack.Pop());
             c.stack.Push(c.data.GetArray(ref));
         }},
        // ---- the global list ----
        {24, "glist_contains", glistCount},
        // ---- control of modules ----
        {25, "stop_others", [](CKIEngine& e, const Call& c) { e.StopOthers(&c.module); }},
        {26, "resume_all", [](CKIEngine& e, const Call&) { e.ResumeAll(); }},
        // ---- engine values ----
        {27, "value_set_item",
         [](CKIEngine& e, const Call& c) {
             const uint32_t ref = static_cast<uint32_t>(c.stack.Pop());
             e.m_iValues[c.stack.Pop()] = c.data.GetItem(ref);
         }},
        {28, "glist_count_upgrades",
         [](CKIEngine& e, const Call& c) {
             const int32_t n = c.stack.Pop();
             // The test for n <= 0 must come before the cast, since a negative n would turn into a
             // huge size_t. Otherwise the list size caps it: n = 10 with 4 elements examines 4.
             const size_t m = n <= 0 ? 0 : std::min(static_cast<size_t>(n), e.m_listGlobal.size());
             if (!e.ChargeSteps(c.module, static_cast<int64_t>(m)))
                 return;
             int32_t count = 0;
             // The list is read by index each time: the native cannot change it.
             for (size_t i = 0; i < m && i < e.m_listGlobal.size(); ++i) {
                 // One value goes in and one answer comes out per round, so the stack is back at
                 // its old depth before the next element.
                 c.stack.Push(e.m_listGlobal[i]);
                 native(e, c, kKINativeIsGuidInUpgradeRange);
                 count += KIBool(c.stack.Pop() != 0);
             }
             c.stack.Push(count);
         }},
        {29, "glist_count", glistCount},
        {30, "value_set",
         [](CKIEngine& e, const Call& c) {
             const int32_t v = c.stack.Pop();
             e.m_iValues[c.stack.Pop()] = v;
         }},
        {31, "value_get",
         [](CKIEngine& e, const Call& c) {
             // Looks the key up instead of indexing with it, so that reading an unset value gives
             // 0 without creating an entry.
             const int32_t* v = e.m_iValues.Lookup(c.stack.Pop());
             c.stack.Push(v ? *v : 0);
         }},
        {32, "glist_first",
         [](CKIEngine& e, const Call& c) { c.stack.Push(e.m_listGlobal.empty() ? 0 : e.m_listGlobal.front()); }},
        {33, "glist_drop_first",
         [](CKIEngine& e, const Call&) {
             if (!e.m_listGlobal.empty())
                 e.m_listGlobal.erase(e.m_listGlobal.begin());
         }},
        {34, "glist_append",
         [](CKIEngine& e, const Call& c) {
             const int32_t x = c.stack.Pop();
             // A 0 is dropped silently and is not charged. glist_insert has no such filter.
             if (x != 0 && e.CanGrow(c.module, e.m_listGlobal.size(), 1))
                 e.m_listGlobal.push_back(x);
         }},
        {35, "glist_insert",
         [](CKIEngine& e, const Call& c) {
             const int32_t i = c.stack.Pop();
             const int32_t v = c.stack.Pop();
             // The index must name an existing element, so this cannot append: with 3 elements, 0
             // to 2 work and 3 does nothing, as does any insert into an empty list. The range is
             // tested first so that a rejected index costs no steps.
             if (i >= 0 && static_cast<size_t>(i) < e.m_listGlobal.size() && e.CanGrow(c.module, e.m_listGlobal.size(), 1))
                 e.m_listGlobal.insert(e.m_listGlobal.begin() + i, v);
         }},
        // ---- global arrays ----
        {36, "global_set", globalSet},
        {37, "global_get", globalGet},
        {38, {}, globalSet},
        {39, "global_get3", globalGet3},
        {40, "glist_size", [](CKIEngine& e, const Call& c) { c.stack.Push(static_cast<int32_t>(e.m_listGlobal.size())); }},
        {41, {}, globalSet},
        {42, {}, globalGet3},
        {43, {}, globalSet},
        {44, {}, globalSet},
        {45, {}, globalGet3},
        {46, {}, globalGet},
        // ---- semaphores ----
        {47, "sem_take", [](CKIEngine& e, const Call& c) { e.m_bSemaphoren[c.stack.Pop()] = true; }},
        {48, "sem_release",
         [](CKIEngine& e, const Call& c) {
             // Releasing a semaphore that was never taken creates no entry.
             if (bool* flag = e.m_bSemaphoren.Lookup(c.stack.Pop()))
                 *flag = false;
         }},
        {49, "sem_test",
         [](CKIEngine& e, const Call& c) {
             // An unknown semaphore reads as free, the same as a released one.
             const bool* flag = e.m_bSemaphoren.Lookup(c.stack.Pop());
             c.stack.Push(KIBool(flag && *flag));
         }},
        // ---- script arrays ----
        {51, "array_get", arrayGet},
        {52, "array_set", arraySetValue},
        {53, "array_copy", arrayCopy},
        {54, "array_set_item", arraySetItem},
        {55, {}, arrayGet},
        {56, {}, arraySetValue},
        {57, {}, arrayCopy},
        {58, {}, arraySetItem},
        {61, {}, arrayGet},
        {62, {}, arraySetValue},
        {63, {}, arrayCopy},
        {64, {}, arraySetItem},
        {65, {}, arrayGet},
        {66, {}, arraySetValue},
        {67, {}, arrayCopy},
        {68, {}, arraySetItem},
        // ---- goto marks ----
        {84, "goto_mark",
         [](CKIEngine& e, const Call& c) {
             const int32_t key = c.stack.Pop();
             // The first visit of a key creates its mark and raises it from 0 to 1; later visits
             // push the stored mark unchanged. The answer is thus never 0, and goto_remove makes
             // the key fresh again.
             int32_t& mark = e.m_mapGoto[key];
             if (mark == 0)
                 mark = 1;
             c.stack.Push(mark);
         }},
        // ---- answers derived from the player's nation ----
        {164, "nation_keep",
         [](CKIEngine& e, const Call& c) {
             // x is set aside while the nation is asked, and the nation's answer is dropped, so
             // the result is x for every nation.
             const int32_t x = c.stack.Pop();
             native(e, c, kKINativeGetNation);
             c.stack.Pop();
             c.stack.Push(x);
         }},
        // ---- other tests ----
        {182, "is_wall_guid",
         [](CKIEngine&, const Call& c) {
             const int32_t x = c.stack.Pop();
             // Both ends belong to the range: 4000 and 4069 answer 1, 4070 answers 0.
             c.stack.Push(KIBool(x >= 4000 && x <= 4069));
         }},
        {186, "global_remove3", globalRemove3},
        {187, {}, globalRemove3},
        {188, {}, globalRemove3},
        {189, {}, globalRemove3},
        {190, "pt_in_rect",
         [](CKIEngine&, const Call& c) {
             // The script pushes left, top, right, bottom, x, y; the pops run backwards.
             const int32_t y = c.stack.Pop();
             const int32_t x = c.stack.Pop();
             const int32_t bottom = c.stack.Pop();
             const int32_t right = c.stack.Pop();
             const int32_t top = c.stack.Pop();
             const int32_t left = c.stack.Pop();
             // Right and bottom are outside: with left 0 and right 10, x = 9 is in and x = 10 is
             // not. A rectangle with right <= left contains nothing.
             c.stack.Push(KIBool(left <= x && x < right && top <= y && y < bottom));
         }},
        {209, "drop_zero", dropZero},
        {219, "goto_remove", [](CKIEngine& e, const Call& c) { e.m_mapGoto.erase(c.stack.Pop()); }},
        {264, {}, dropZero},
        // ---- record tables ----
        {271, "record_append",
         [](CKIEngine& e, const Call& c) {
             int32_t v[kKIRecordColumns];
             // Filled from the last column down, so v[0] is the value pushed first; the table key
             // lies beneath all seven.
             for (int col = kKIRecordColumns - 1; col >= 0; --col)
                 v[col] = c.stack.Pop();
             const int32_t k = c.stack.Pop();
             // The current count doubles as the index of the new record.
             const int32_t n = e.GetGlobal(kKIRecordCountRow, k);
             // A full table stops the module before anything is written, and no index is pushed.
             // The bound also keeps n + 1 from overflowing.
             if (n < 0 || n >= KI_LIST_MAX) {
                 c.module.Stop("Datensatztabelle zu gro\xDF");
                 return;
             }
             // With k = 5 and a count of 3, the seven values go to entry 3 of rows 10005 to 70005,
             // the count becomes 4 and 3 is pushed.
             for (int col = 0; col < kKIRecordColumns; ++col)
                 e.SetGlobal(KIAdd(k, (col + 1) * kKIRecordColumnStride), n, v[col]);
             e.SetGlobal(kKIRecordCountRow, k, n + 1);
             c.stack.Push(n);
         }},
        {272, "record_take",
         [](CKIEngine& e, const Call& c) {
             // These are references to the script variables that receive the columns, not values;
             // the record index and the table key lie below them.
             uint32_t r[kKIRecordColumns];
             for (int col = kKIRecordColumns - 1; col >= 0; --col)
                 r[col] = static_cast<uint32_t>(c.stack.Pop());
             const int32_t n = c.stack.Pop();
             const int32_t k = c.stack.Pop();
             // The variables are filled before the count is tested, so they are overwritten even
             // when the answer is -1. The read must also come before the removal below.
             for (int col = 0; col < kKIRecordColumns; ++col)
                 c.data.SetValue(r[col], e.GetGlobal(KIAdd(k, (col + 1) * kKIRecordColumnStride), n));
             const KIIntMap* counts = e.m_arrayGlobal.Lookup(kKIRecordCountRow);
             const int32_t* count = counts ? counts->Lookup(k) : nullptr;
             if (!count || *count <= 0) {
                 c.stack.Push(-1);
                 return;
             }
             e.SetGlobal(kKIRecordCountRow, k, *count - 1);
             for (int col = 0; col < kKIRecordColumns; ++col)
                 e.RemoveGlobal(KIAdd(k, (col + 1) * kKIRecordColumnStride), n);
             c.stack.Push(n);
         }},
        {273, "record_delete",
         [](CKIEngine& e, const Call& c) {
             const int32_t n = c.stack.Pop();
             const int32_t k = c.stack.Pop();
             const KIIntMap* counts = e.m_arrayGlobal.Lookup(kKIRecordCountRow);
             const int32_t* count = counts ? counts->Lookup(k) : nullptr;
             // A table without a count entry is left untouched. Unlike record_take, this operator
             // pushes no answer.
             if (!count)
                 return;
             e.SetGlobal(kKIRecordCountRow, k, KISub(*count, 1));
             for (int col = 0; col < kKIRecordColumns; ++col)
                 e.RemoveGlobal(KIAdd(k, (col + 1) * kKIRecordColumnStride), n);
         }},
        {278, "nation_worker",
         [](CKIEngine& e, const Call& c) {
             native(e, c, kKINativeGetNation);
             const int32_t r = c.stack.Pop();
             // Nation 4 gives 2005, nation 5 gives 2306, any other 0. worker_of applies the same
             // mapping to a value from the stack, so the two must change together.
             c.stack.Push(r == 4 ? 2005 : r == 5 ? 2306 : 0);
         }},
        {280, {}, eq},
        {281, {}, eq},
        {282, {}, eq},
        {283, {}, ne},
        {284, {}, ne},
        {285, {}, ne},
        {288, "worker_of",
         [](CKIEngine&, const Call& c) {
             const int32_t x = c.stack.Pop();
             c.stack.Push(x == 4 ? 2005 : x == 5 ? 2306 : 0);
         }},
        {296, "value_add", valueAddSub},
        {297, "value_sub", valueAddSub},
        {307, "nation_headquarters",
         [](CKIEngine& e, const Call& c) {
             native(e, c, kKINativeGetNation);
             const int32_t r = c.stack.Pop();
             // Answers 0, 1 and 2 give 1630, 2630 and 3630; any other answer pushes nothing.
             if (r >= 0 && r <= 2)
                 c.stack.Push(1630 + 1000 * r);
         }},
        {308, "const_5010", [](CKIEngine&, const Call& c) { c.stack.Push(5010); }},
        {309, "nation_tower",
         [](CKIEngine& e, const Call& c) {
             native(e, c, kKINativeGetNation);
             // An answer of 2 gives 1000 * 2 + 1680 = 3680. There is no range test here, and the
             // wrapping helpers keep odd answers defined.
             c.stack.Push(KIAdd(KIMul(1000, c.stack.Pop()), 1680));
         }},
        {316, "record_find",
         [](CKIEngine& e, const Call& c) {
             // v1 is compared with the first column and v2 with the second, although v2 was pushed
             // before v1.
             const int32_t v1 = c.stack.Pop();
             const int32_t v2 = c.stack.Pop();
             const int32_t k = c.stack.Pop();
             const KIIntMap* counts = e.m_arrayGlobal.Lookup(kKIRecordCountRow);
             const int32_t* count = counts ? counts->Lookup(k) : nullptr;
             int32_t found = 0;
             // The whole count is charged before the search. The else branch is reached by a
             // refused charge as well as by an empty table: a module stopped by its limit gets no
             // answer, an empty table answers 0.
             if (count && *count > 0 && e.ChargeSteps(c.module, *count)) {
                 // Ends at the first match; the answer is 1 for found, not the record's index.
                 for (int32_t n = 0; n < *count && !found; ++n)
                     found = KIBool(e.GetGlobal(KIAdd(k, kKIRecordColumnStride), n) == v1 &&
                                    e.GetGlobal(KIAdd(k, 2 * kKIRecordColumnStride), n) == v2);
             } else if (c.module.IsStoppedByLimit()) {
                 return;
             }
             c.stack.Push(found);
         }},
        // The debugger request that pauses the whole AI.
        {396, "ki_pause",
         [](CKIEngine& e, const Call&) {
             if (e.m_pControl)
                 e.m_pControl->OnDebuggerMessage({0, KI_REQ_PAUSE, 0});
         }},
        {447, "global_take_free",
         [](CKIEngine& e, const Call& c) {
             const int32_t n = c.stack.Pop();
             const int32_t a = c.stack.Pop();
             int32_t found = -1;
             int32_t looked = 0;
             // Entry 0 is never handed out and n itself is excluded: n = 4 tries 1, 2 and 3. If
             // none is free the answer stays -1.
             for (int32_t j = 1; j < n; ++j) {
                 // Caps the search itself, because n comes from the script and the steps are
                 // charged only after the loop.
                 if (++looked > KI_LIST_MAX) {
                     c.module.Stop("zu lange Suche in einem globalen Feld");
                     return;
                 }
                 // A 0 marks a free entry. Writing 1 in the same call claims it, so the next
                 // search passes over it.
                 if (e.GetGlobal(a, j) == 0) {
                     e.SetGlobal(a, j, 1);
                     found = j;
                     break;
                 }
             }
             if (!e.ChargeSteps(c.module, looked))
                 return;
             c.stack.Push(found);
         }},
        {2800, "global_remove", globalRemove},
        {2820, "glist_sweep",
         [](CKIEngine& e, const Call& c) {
             const int32_t x = c.stack.Pop();
             if (!e.ChargeSteps(c.module, static_cast<int64_t>(e.m_listGlobal.size())))
                 return;
             // Runs from the back so that erasing an element does not shift the ones still to be
             // asked. The index is tested against the current size again before the read and
             // before the erase, so a list that became shorter is never accessed past its end.
             for (size_t i = e.m_listGlobal.size(); i-- > 0;) {
                 if (i >= e.m_listGlobal.size())
                     continue;
                 // The swept value goes in first and the element last, so the element is on top
                 // when the native pops.
                 c.stack.Push(x);
                 c.stack.Push(e.m_listGlobal[i]);
                 native(e, c, kKINativeSweepQuestion);
                 if (c.stack.Pop() == 1 && i < e.m_listGlobal.size())
                     e.m_listGlobal.erase(e.m_listGlobal.begin() + static_cast<std::ptrdiff_t>(i));
             }
         }},
    };
    // FindValueOperator's binary search relies on this order, so a misplaced row fails to compile.
    // Equal numbers would still pass; the search would then find the first of them.
    static_assert(std::is_sorted(std::begin(kRows), std::end(kRows),
                                 [](const ValueOperator& a, const ValueOperator& b) { return a.number < b.number; }));
    // The returned span stays valid because the rows have static storage.
    return kRows;
}

// Gate for growing a container by more entries. Reaching KI_LIST_MAX exactly is allowed; going
// beyond it stops the module. It also answers false when the steps are refused, so callers must
// leave the container unchanged on false.
bool CKIEngine::CanGrow(CKIModuleObject& module, size_t size, int64_t more)
{
    if (static_cast<int64_t>(size) + more <= KI_LIST_MAX)
        return ChargeSteps(module, more);
    module.Stop("Liste zu lang");
    return false;
}
