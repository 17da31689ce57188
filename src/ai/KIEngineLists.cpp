// CKIEngine: the operators on the position sets, the attacker lists, the building queue, the
// billet list and the engine list, which all modules of one engine share.
#include "ai/KIEngine.h"

#include <algorithm>

namespace {
// PutRef and PutValue store the same kind of entry; they differ in whether the popped x and y are
// variable references to read through the module's data or the coordinates themselves.
enum class KIPositionOp { Count, PutRef, PutValue, Read, Type, Remove, RemoveSquare };
enum class KISetName { Resources, Units, Buildings, Points };

// One row ties an operator number to the set it works on and the operation it performs, so each
// operation is written once for all four sets.
struct KIPositionOperator {
    uint32_t number;
    KISetName set;
    KIPositionOp op;
};
// Not every set has every operation: PutValue exists only for Resources (267), RemoveSquare only
// for Units (325) and Buildings (326). A number may appear in one row only, since the lookup keeps
// the last match.
constexpr KIPositionOperator kKIPositionOperators[] = {
    {265, KISetName::Resources, KIPositionOp::Count},  {266, KISetName::Resources, KIPositionOp::PutRef},
    {267, KISetName::Resources, KIPositionOp::PutValue}, {268, KISetName::Resources, KIPositionOp::Read},
    {269, KISetName::Resources, KIPositionOp::Type},   {270, KISetName::Resources, KIPositionOp::Remove},
    {330, KISetName::Units, KIPositionOp::Count},      {333, KISetName::Units, KIPositionOp::PutRef},
    {336, KISetName::Units, KIPositionOp::Read},       {338, KISetName::Units, KIPositionOp::Type},
    {339, KISetName::Units, KIPositionOp::Remove},     {325, KISetName::Units, KIPositionOp::RemoveSquare},
    {328, KISetName::Buildings, KIPositionOp::Count},  {331, KISetName::Buildings, KIPositionOp::PutRef},
    {335, KISetName::Buildings, KIPositionOp::Read},   {337, KISetName::Buildings, KIPositionOp::Type},
    {329, KISetName::Buildings, KIPositionOp::Remove}, {326, KISetName::Buildings, KIPositionOp::RemoveSquare},
    {2740, KISetName::Points, KIPositionOp::Count},    {2741, KISetName::Points, KIPositionOp::PutRef},
    {2742, KISetName::Points, KIPositionOp::Read},     {2743, KISetName::Points, KIPositionOp::Type},
    {2744, KISetName::Points, KIPositionOp::Remove},
};
// The type operator accepts the first five slots of every set.
constexpr int32_t kKITypeSlots = 5;

// Squared distance in 64 bits: no sum of two squares of 32-bit differences overflows it, and its
// order is the order of the distances.
int64_t KISquaredDistance(int32_t x, int32_t y, int32_t rx, int32_t ry)
{
    const int64_t dx = static_cast<int64_t>(x) - rx;
    const int64_t dy = static_cast<int64_t>(y) - ry;
    return dx * dx + dy * dy;
}

// Works for the deques and the vectors alike. It checks nothing: i must be below list.size(), so
// callers test the range first.
template <class L> void KIEraseAt(L& list, size_t i) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(i)); }
} // namespace

// A view of one family of member arrays, not a copy: each pointer addresses the first of `slots`
// lists. Entry i of slot p is spread over x[p][i], y[p][i] and type[p][i], so every insert or
// erase must touch all three at the same index.
struct CKIEngine::PositionSet {
    KIIntList* x;
    KIIntList* y;
    KIIntList* type;
    int32_t slots;
};

// Looks the number up before popping anything, so a false return leaves the operands in place for
// the next operator family. Once a number is found the result is true, even for bad operands or a
// stopped module.
bool CKIEngine::RunPositionOperator(uint32_t number, CKIStack& stack, CDataObject& data, CKIModuleObject& module)
{
    const KIPositionOperator* found = nullptr;
    for (const KIPositionOperator& entry : kKIPositionOperators)
        if (entry.number == number)
            found = &entry;
    if (!found)
        return false;
    PositionSet set{};
    switch (found->set) {
    case KISetName::Resources:
        set = {m_arrayRessourceXPos.data(), m_arrayRessourceYPos.data(), m_arrayRessourceType.data(), KI_RESOURCE_SLOTS};
        break;
    case KISetName::Units:
        set = {m_arrayUnitXPos.data(), m_arrayUnitYPos.data(), m_arrayUnitType.data(), KI_POSITION_SLOTS};
        break;
    case KISetName::Buildings:
        set = {m_arrayBuildingXPos.data(), m_arrayBuildingYPos.data(), m_arrayBuildingType.data(), KI_POSITION_SLOTS};
        break;
    case KISetName::Points:
        set = {m_arrayPointXPos.data(), m_arrayPointYPos.data(), m_arrayPointType.data(), KI_POSITION_SLOTS};
        break;
    }
    auto validSlot = [&](int32_t p, int32_t slots) { return p >= 0 && p < slots; };
    // The shortest of the three lists bounds every index, so an index below it is valid in x, y
    // and type even if their sizes differ.
    auto length = [&](int32_t p) {
        return std::min({set.x[p].size(), set.y[p].size(), set.type[p].size()});
    };
    switch (found->op) {
    case KIPositionOp::Count: {
        const int32_t p = stack.Pop();
        stack.Push(validSlot(p, set.slots) ? static_cast<int32_t>(set.x[p].size()) : 0);
        return true;
    }
    case KIPositionOp::PutRef:
    case KIPositionOp::PutValue: {
        // Operands come off in reverse order of pushing: the script pushes slot, type, x, y.
        int32_t y = stack.Pop();
        int32_t x = stack.Pop();
        const int32_t t = stack.Pop();
        const int32_t p = stack.Pop();
        if (found->op == KIPositionOp::PutRef) {
            // Here x and y still hold packed references; they are replaced by the values they
            // refer to before anything is compared or stored.
            x = data.GetItem(static_cast<uint32_t>(x));
            y = data.GetItem(static_cast<uint32_t>(y));
        }
        if (!validSlot(p, set.slots)) {
            stack.Push(0);
            return true;
        }
        const int32_t* rx = m_iValues.Lookup(KI_VALUE_REFERENCE_X);
        const int32_t* ry = m_iValues.Lookup(KI_VALUE_REFERENCE_Y);
        // The list is kept by distance from this point, so a new entry can be placed only when
        // both coordinates are set.
        const bool hasReference = rx && ry;
        // Only the resource put by references updates an existing type without a reference point.
        if (number != 266 && !hasReference) {
            stack.Push(0);
            return true;
        }
        const size_t n = length(p);
        // The walk over the slot is paid for in advance. When the budget is spent the module is
        // stopped, and the operator returns without pushing an answer.
        if (!ChargeSteps(module, static_cast<int64_t>(n)))
            return true;
        for (size_t i = 0; i < n; ++i) {
            // A type occurs once per slot as far as this operator fills it: a known type gets new
            // coordinates but keeps its index, and the list is not sorted again.
            if (set.type[p][i] == t) {
                set.x[p][i] = x;
                set.y[p][i] = y;
                stack.Push(static_cast<int32_t>(set.x[p].size()));
                return true;
            }
        }
        // Reached without a reference point only by 266, when the type is not yet in the slot:
        // nothing is added and the answer is 0.
        if (!hasReference) {
            stack.Push(0);
            return true;
        }
        if (!CanGrow(module, n, 1))
            return true;
        const int64_t distance = KISquaredDistance(x, y, *rx, *ry);
        // Starts at the end, for the case that no entry is farther away. The strict comparison
        // puts a new entry behind those equally far. With the reference at 0,0 and entries at
        // squared distances 25 and 100, a new 5,5 has 50 and goes to index 1; a new 4,3 has 25 and
        // also goes to index 1.
        size_t at = n;
        for (size_t i = 0; i < n; ++i) {
            if (KISquaredDistance(set.x[p][i], set.y[p][i], *rx, *ry) > distance) {
                at = i;
                break;
            }
        }
        set.x[p].insert(set.x[p].begin() + static_cast<std::ptrdiff_t>(at), x);
        set.y[p].insert(set.y[p].begin() + static_cast<std::ptrdiff_t>(at), y);
        set.type[p].insert(set.type[p].begin() + static_cast<std::ptrdiff_t>(at), t);
        stack.Push(static_cast<int32_t>(set.x[p].size()));
        return true;
    }
    case KIPositionOp::Read: {
        const uint32_t ry = static_cast<uint32_t>(stack.Pop());
        const uint32_t rx = static_cast<uint32_t>(stack.Pop());
        const int32_t i = stack.Pop();
        const int32_t p = stack.Pop();
        // On a bad slot or index the two referenced variables keep their old values; only the 0 on
        // the stack tells the script.
        if (!validSlot(p, set.slots) || i < 0 || static_cast<size_t>(i) >= length(p)) {
            stack.Push(0);
            return true;
        }
        data.SetValue(rx, set.x[p][static_cast<size_t>(i)]);
        data.SetValue(ry, set.y[p][static_cast<size_t>(i)]);
        // 268 answers with the type of the entry. The other sets answer with the slot's entry
        // count, which is at least 1 here, and have a separate operator for the type.
        stack.Push(number == 268 ? set.type[p][static_cast<size_t>(i)] : static_cast<int32_t>(set.x[p].size()));
        return true;
    }
    case KIPositionOp::Type: {
        const int32_t i = stack.Pop();
        const int32_t p = stack.Pop();
        const bool valid = validSlot(p, std::min(set.slots, kKITypeSlots)) && i >= 0 && static_cast<size_t>(i) < length(p);
        stack.Push(valid ? set.type[p][static_cast<size_t>(i)] : 0);
        return true;
    }
    case KIPositionOp::Remove: {
        const int32_t i = stack.Pop();
        const int32_t p = stack.Pop();
        if (!validSlot(p, set.slots) || i < 0 || static_cast<size_t>(i) >= length(p)) {
            stack.Push(0);
            return true;
        }
        KIEraseAt(set.x[p], static_cast<size_t>(i));
        KIEraseAt(set.y[p], static_cast<size_t>(i));
        KIEraseAt(set.type[p], static_cast<size_t>(i));
        // The answer is the count left over, so 0 can mean that the last entry went or that the
        // slot or index was invalid.
        stack.Push(static_cast<int32_t>(set.x[p].size()));
        return true;
    }
    case KIPositionOp::RemoveSquare: {
        // Unlike the put operators, x lies above y on the stack here. The operands are widened to
        // 64 bits so that x - r and x + r cannot overflow. This operation never pushes an answer.
        const int64_t r = stack.Pop();
        const int64_t x = stack.Pop();
        const int64_t y = stack.Pop();
        const int32_t p = stack.Pop();
        if (!validSlot(p, set.slots))
            return true;
        if (!ChargeSteps(module, static_cast<int64_t>(length(p))))
            return true;
        for (size_t i = 0; i < length(p);) {
            const int64_t ex = set.x[p][i];
            const int64_t ey = set.y[p][i];
            // The square includes its lower edge and excludes its upper one: x = 10 with r = 2
            // covers 8 to 11. With r zero or negative no entry matches.
            if (x - r <= ex && ex < x + r && y - r <= ey && ey < y + r) {
                KIEraseAt(set.x[p], i);
                KIEraseAt(set.y[p], i);
                KIEraseAt(set.type[p], i);
            } else {
                // Advance only when nothing was erased; after an erase the next entry has moved to
                // index i, and stepping on would skip it.
                ++i;
            }
        }
        return true;
    }
    }
    return true;
}

// Serves two families of lists with one body. As with the position operators, a foreign number is
// turned down before the stack is touched.
bool CKIEngine::RunAttackerOperator(uint32_t number, CKIStack& stack, CKIModuleObject& module)
{
    const bool attackers = (number >= 350 && number <= 357) || number == 361;
    const bool others = (number >= 380 && number <= 386) || number == 391 || number == 392;
    if (!attackers && !others)
        return false;
    auto& lists = attackers ? m_arrayAttacker : m_arrayNotAttacker;
    // Maps both number ranges to common operation codes: 356 and 386 both become 6, 361 and 391
    // both become 11. Code 7 is reached only by 357, code 12 only by 392.
    const uint32_t op = attackers ? (number == 361 ? 11 : number - 350) : (number >= 391 ? number - 380 : number - 380);
    // Operands by operation: n, V, L / V, L / L / I, L.
    int32_t a = 0;
    int32_t b = 0;
    int32_t list = 0;
    switch (op) {
    case 0: case 1: case 6:
        // For these three, a is the count and b the value; the other operations with two operands
        // use b for the value or the index.
        a = stack.Pop();
        b = stack.Pop();
        list = stack.Pop();
        break;
    case 2: case 5: case 7: case 11: case 12:
        b = stack.Pop();
        list = stack.Pop();
        break;
    default:
        list = stack.Pop();
        break;
    }
    // A list number outside the twenty touches nothing; the answer is that of an empty list.
    const bool valid = list >= 0 && list < KI_ATTACKER_LISTS;
    // Gives the reference below something to bind to when the list number is invalid. It lives for
    // this call only, so size and count answer 0 and element answers -1.
    KIIntList empty;
    KIIntList& l = valid ? lists[static_cast<size_t>(list)] : empty;
    switch (op) {
    case 0: // append n times
    case 6: // fill
        // Fill empties the list before the count is looked at, so a count of 0 or less, or a
        // refused growth, leaves it empty.
        if (op == 6 && valid)
            l.clear();
        // The test for a positive count must come before the cast, which would turn a negative
        // count into a huge size.
        if (valid && a > 0 && CanGrow(module, l.size(), a))
            l.insert(l.end(), static_cast<size_t>(a), b);
        return true;
    case 1: { // remove some
        // A positive count removes that many matches from the front and keeps the order of the
        // rest: removing two 7s from 7, 3, 7, 7 leaves 3, 7.
        int32_t n = a;
        if (!ChargeSteps(module, static_cast<int64_t>(l.size())))
            return true;
        for (size_t i = 0; i < l.size();) {
            if (l[i] == b) {
                KIEraseAt(l, i);
                --n;
            } else {
                ++i;
            }
            if (n == 0)
                break;
        }
        return true;
    }
    case 2: // remove all
        if (ChargeSteps(module, static_cast<int64_t>(l.size())))
            l.erase(std::remove(l.begin(), l.end(), b), l.end());
        return true;
    case 3: l.clear(); return true;
    case 4: stack.Push(static_cast<int32_t>(l.size())); return true;
    case 5:
        if (ChargeSteps(module, static_cast<int64_t>(l.size())))
            stack.Push(static_cast<int32_t>(std::count(l.begin(), l.end(), b)));
        return true;
    case 7: // remove at
        if (b >= 0 && static_cast<size_t>(b) < l.size())
            KIEraseAt(l, static_cast<size_t>(b));
        return true;
    case 11: // element
        // -1 marks a missing element, so a stored -1 cannot be told apart from an index out of
        // range.
        stack.Push(b >= 0 && static_cast<size_t>(b) < l.size() ? l[static_cast<size_t>(b)] : -1);
        return true;
    case 12: { // contains
        if (!ChargeSteps(module, static_cast<int64_t>(l.size())))
            return true;
        const bool contains = std::find(l.begin(), l.end(), b) != l.end();
        // A search for -1 that finds nothing pushes no answer; any other value gets 1 or 0.
        if (contains || b != -1)
            stack.Push(contains ? 1 : 0);
        return true;
    }
    default:
        return true;
    }
}

bool CKIEngine::RunListOperator(uint32_t number, CKIStack& stack, CDataObject& data, CKIModuleObject& module)
{
    // Both calls leave the stack alone when the number is not theirs, which is why they can be
    // tried in turn before the switch.
    if (RunPositionOperator(number, stack, data, module) || RunAttackerOperator(number, stack, module))
        return true;
    auto inRange = [](int32_t i, size_t size) { return i >= 0 && static_cast<size_t>(i) < size; };
    switch (number) {
    // ---- building queue ----
    case 387: stack.Push(static_cast<int32_t>(m_listBuildingQueue.size())); return true;
    case 388: {
        const int32_t c = stack.Pop();
        const int32_t b = stack.Pop();
        // The two lists form pairs by index. One growth check covers both, and they are appended
        // together or not at all.
        if (CanGrow(module, m_listBuildingQueue.size(), 1)) {
            m_listBuildingQueue.push_back(b);
            m_listRepairerCountQueque.push_back(c);
        }
        return true;
    }
    case 389: {
        const uint32_t r = static_cast<uint32_t>(stack.Pop());
        const int32_t i = stack.Pop();
        const int32_t b = inRange(i, m_listBuildingQueue.size()) ? m_listBuildingQueue[static_cast<size_t>(i)] : 0;
        // The count is written through the reference only for a nonzero entry; otherwise the
        // variable keeps its value and the script gets 0.
        if (b != 0 && inRange(i, m_listRepairerCountQueque.size()))
            data.SetValue(r, m_listRepairerCountQueque[static_cast<size_t>(i)]);
        stack.Push(b);
        return true;
    }
    case 390: {
        const int32_t i = stack.Pop();
        if (inRange(i, m_listBuildingQueue.size())) {
            KIEraseAt(m_listBuildingQueue, static_cast<size_t>(i));
            // The partner entry must go too, or later counts would belong to the wrong queue
            // entries.
            if (inRange(i, m_listRepairerCountQueque.size()))
                KIEraseAt(m_listRepairerCountQueque, static_cast<size_t>(i));
        }
        return true;
    }
    // ---- billet list ----
    case 317: {
        const int32_t x = stack.Pop();
        // Duplicates are accepted here, unlike in the engine list below.
        if (CanGrow(module, m_listBuildingEinquartierbar.size(), 1))
            m_listBuildingEinquartierbar.push_back(x);
        return true;
    }
    case 318: {
        const int32_t i = stack.Pop();
        stack.Push(inRange(i, m_listBuildingEinquartierbar.size()) ? m_listBuildingEinquartierbar[static_cast<size_t>(i)] : 0);
        return true;
    }
    case 319: {
        const int32_t i = stack.Pop();
        if (inRange(i, m_listBuildingEinquartierbar.size()))
            KIEraseAt(m_listBuildingEinquartierbar, static_cast<size_t>(i));
        return true;
    }
    case 322: stack.Push(static_cast<int32_t>(m_listBuildingEinquartierbar.size())); return true;
    // ---- engine list ----
    case 2200: {
        const int32_t x = stack.Pop();
        // 0 is kept out because 2201 answers 0 for a missing index. The growth check comes last
        // since a refusal stops the module: adding 0 or a known value to a full list is simply
        // ignored.
        if (x != 0 && std::find(m_Engines.begin(), m_Engines.end(), x) == m_Engines.end() &&
            CanGrow(module, m_Engines.size(), 1))
            m_Engines.push_back(x);
        return true;
    }
    case 2201: {
        const int32_t i = stack.Pop();
        stack.Push(inRange(i, m_Engines.size()) ? m_Engines[static_cast<size_t>(i)] : 0);
        return true;
    }
    case 2202: stack.Push(static_cast<int32_t>(m_Engines.size())); return true;
    case 2203: {
        const int32_t x = stack.Pop();
        if (x != 0) {
            // Erasing the first match is enough, as 2200 adds no value twice.
            auto it = std::find(m_Engines.begin(), m_Engines.end(), x);
            if (it != m_Engines.end())
                m_Engines.erase(it);
        }
        return true;
    }
    default:
        return false;
    }
}
