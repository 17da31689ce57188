#include "ai/KINatives.h"

#include "ai/KILimits.h"
#include "ai/KIModuleObject.h"
#include "ai/KINativeTable.h"
#include "core/Logger.h"

#include <algorithm>

namespace {
// The nearest-object searches and the building-site search put the module to sleep afterwards.
constexpr int32_t kKISearchPause = 500;
bool IsKISearch(int32_t message)
{
    return (message >= 20004 && message <= 20007) || (message >= 20260 && message <= 20264) || message == 20100;
}
// Messages whose answers leave through slots 1 and up rather than through the slots that
// carried the variable references (the position and the alarm questions).
bool KIOutputsFromSlot1(int32_t message) { return message == 20012 || message == 20782; }
// Element counts an array native accepts.
constexpr int32_t kKIArrayCountMin = 1;
constexpr int32_t kKIArrayCountMax = 99;
constexpr const char* kKINoArray = "kein g\xFCltiges array auf stack gefunden";
constexpr int32_t kKISetPlayerFightMode = 20475;
// The array tests' messages: an object's position, its attack state, and the target id of
// objects that attack.
constexpr int32_t kKIGetPosition = 20012;
constexpr int32_t kKIIsAttacking = 20405;
constexpr int32_t kKIAttackingTarget = 179;
constexpr int32_t kKISetPlayerAttackMode = 20445;
constexpr int32_t kKIFightModeStrong = 3;
constexpr int32_t kKIFightModeWeak = 2;
constexpr int32_t kKIFightModeAttackMode = 4;

// Floor of the square root, exact for every 64-bit value (no floating point in the simulation).
uint64_t KIIntegerSqrt(uint64_t v)
{
    uint64_t r = 0;
    for (uint64_t bit = uint64_t{1} << 62; bit != 0; bit >>= 2) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return r;
}

// Pops count values; the first popped is the last argument.
std::vector<int32_t> PopKIArguments(CKIStack& stack, int32_t count)
{
    std::vector<int32_t> args(static_cast<size_t>(count > 0 ? count : 0));
    for (size_t i = args.size(); i-- > 0;)
        args[i] = stack.Pop();
    return args;
}
} // namespace

void CKINatives::Send(const CKIModuleObject& module, std::vector<int32_t>& block)
{
    if (m_Receiver)
        m_Receiver->HandleMessageFrom(module.GetSpieler(), block);
}

void CKINatives::SendFightModeFollowUp(const CKIModuleObject& module, const std::vector<int32_t>& block)
{
    // Fight modes 3 and 2 also set the player's attack mode {4, 2} and {4, 1}. Its own block of
    // three slots: the fight mode's block has only two.
    const int32_t mode = block.size() > 3 ? block[3] : 0;
    if (mode != kKIFightModeStrong && mode != kKIFightModeWeak)
        return;
    std::vector<int32_t> attack = {kKISetPlayerAttackMode, 3, module.GetSpieler(), kKIFightModeAttackMode,
                                   mode == kKIFightModeStrong ? 2 : 1};
    Send(module, attack);
}

bool CKINatives::Call(uint32_t number, CKIModuleObject& module, CKIStack& stack, CDataObject& data)
{
    const KINativeEntry* entry = FindNative(number);
    if (!entry)
        return false;
    switch (entry->kind) {
    case KINativeKind::Distance: KIN_Distance(stack); break;
    case KINativeKind::Sleep: KIN_Sleep(module, stack); break;
    case KINativeKind::GetOwnPlayer: KIN_GetOwnPlayer(module, stack); break;
    case KINativeKind::ArrayRemoveAt: KIN_ArrayRemoveAt(stack, data); break;
    case KINativeKind::ArrayInsertAt: KIN_ArrayInsertAt(stack, data); break;
    case KINativeKind::ArrayPart:
    case KINativeKind::ArrayAll:
    case KINativeKind::ArrayAny:
    case KINativeKind::ArrayAllPairs:
        SendArrayNative(*entry, module, stack, data);
        break;
    default:
        SendMessageNative(*entry, number, module, stack, data);
        break;
    }
    return true;
}

void CKINatives::SendMessageNative(const KINativeEntry& entry, uint32_t, CKIModuleObject& module, CKIStack& stack,
                                   CDataObject& data)
{
    const int32_t n = entry.slots;
    const int32_t p = entry.pops;
    std::vector<int32_t> args = PopKIArguments(stack, p);
    std::vector<int32_t> block(static_cast<size_t>(n + 2), 0);
    block[0] = entry.message;
    block[1] = n;
    // Slot of each argument, -1 for an argument beyond the block (output references only).
    std::vector<int32_t> slotOf(args.size(), -1);
    if (p == n) {
        for (int32_t i = 0; i < p; ++i)
            slotOf[static_cast<size_t>(i)] = i;
    } else if (p < n) {
        // Slot 0 and the slots below the arguments (the own forms) carry the module's player.
        for (int32_t s = 0; s < n - p; ++s)
            block[static_cast<size_t>(2 + s)] = module.GetSpieler();
        for (int32_t i = 0; i < p; ++i)
            slotOf[static_cast<size_t>(i)] = n - p + i;
    } else {
        if (n > 0)
            block[2] = module.GetSpieler();
        for (int32_t i = 0; i + 1 < n; ++i)
            slotOf[static_cast<size_t>(i)] = i + 1;
    }
    for (size_t i = 0; i < args.size(); ++i)
        if (slotOf[i] >= 0)
            block[static_cast<size_t>(2 + slotOf[i])] = args[i];
    if (entry.kind == KINativeKind::FillsArray) {
        // {value, array}: the array receives the answers.
        const uint32_t arrayRef = static_cast<uint32_t>(args.empty() ? 0 : args[0]);
        CKIMemoryMap* array = data.FindArray(arrayRef);
        if (!array) {
            Logger().Error("%s\n", kKINoArray);
            return;
        }
        // Slot 1 carries the value; the others are for the answers.
        std::fill(block.begin() + 2, block.end(), 0);
        if (n >= 2 && p >= 2) {
            block[2] = module.GetSpieler();
            block[3] = args[1];
        }
        Send(module, block);
        CKIMemoryMap* answers = data.FindArray(arrayRef);
        if (!answers)
            return;
        *answers = CKIMemoryMap();
        const int32_t count = std::clamp(block[2], 0, n - 1);
        for (int32_t i = 0; i < count; ++i)
            answers->SetAt(static_cast<uint32_t>(i), block[static_cast<size_t>(3 + i)]);
        return;
    }
    Send(module, block);
    if (entry.message == kKISetPlayerFightMode)
        SendFightModeFollowUp(module, block);
    // Output arguments: the last arguments are variable references; each receives the slot that
    // carried it, which still holds the reference when the handler wrote nothing there.
    for (int32_t v = 0; v < entry.variables && v < p; ++v) {
        const size_t i = args.size() - static_cast<size_t>(entry.variables) + static_cast<size_t>(v);
        const int32_t slot = KIOutputsFromSlot1(entry.message) && 1 + v < n ? 1 + v : slotOf[i];
        const int32_t value = slot >= 0 ? block[static_cast<size_t>(2 + slot)] : args[i];
        data.SetValue(static_cast<uint32_t>(args[i]), value);
    }
    if (entry.pushes > 0)
        stack.Push(entry.kind == KINativeKind::PushSlot1 && n > 1 ? block[3] : (n > 0 ? block[2] : 0));
    if (IsKISearch(entry.message))
        module.SetPauseCounter(kKISearchPause);
}

void CKINatives::SendArrayNative(const KINativeEntry& entry, CKIModuleObject& module, CKIStack& stack, CDataObject& data)
{
    // Called with (array, start, count, other arguments); the short form has no start.
    const bool shortForm = entry.pops < 3;
    const int32_t others = shortForm ? 0 : entry.pops - 3;
    std::vector<int32_t> rest = PopKIArguments(stack, others);
    const int32_t count = stack.Pop();
    const int32_t start = shortForm ? 0 : stack.Pop();
    const uint32_t arrayRef = static_cast<uint32_t>(stack.Pop());
    const bool test = entry.kind != KINativeKind::ArrayPart;
    CKIMemoryMap* array = data.FindArray(arrayRef);
    if (!array) {
        Logger().Error("%s\n", kKINoArray);
        return;
    }
    if (count < kKIArrayCountMin || count > kKIArrayCountMax) {
        if (test)
            stack.Push(0);
        return;
    }
    if (!test) {
        std::vector<int32_t> block;
        block.reserve(static_cast<size_t>(entry.slots + count + 2));
        block.push_back(entry.message);
        block.push_back(entry.slots + count);
        block.push_back(module.GetSpieler());
        block.insert(block.end(), rest.begin(), rest.end());
        if (!shortForm)
            block.push_back(count);
        for (int32_t i = 0; i < count; ++i)
            block.push_back(array->Get(static_cast<uint32_t>(start) + static_cast<uint32_t>(i)));
        block.resize(static_cast<size_t>(entry.slots + count + 2), 0);
        Send(module, block);
        return;
    }
    std::vector<int32_t> elements;
    elements.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        elements.push_back(array->Get(static_cast<uint32_t>(start) + static_cast<uint32_t>(i)));
    stack.Push(RunArrayTest(entry, module, elements, rest) ? 1 : 0);
}

bool CKINatives::RunArrayTest(const KINativeEntry& entry, const CKIModuleObject& module,
                              const std::vector<int32_t>& elements, const std::vector<int32_t>& rest)
{
    const auto arg = [&](size_t i) { return i < rest.size() ? rest[i] : 0; };
    // One block for every element: slot 0 holds the player once, so an element that names no
    // object leaves the answer before it.
    std::vector<int32_t> block(static_cast<size_t>(entry.slots + 2), 0);
    block[0] = entry.message;
    block[1] = entry.slots;
    block[2] = module.GetSpieler();
    const auto ask = [&](int32_t element, int32_t target) {
        block[3] = element;
        if (block.size() > 4)
            block[4] = target;
        Send(module, block);
        return block[2];
    };
    if (entry.message == kKIGetPosition) {
        // {x, z, d}: every element that names an object stands within d tiles of (x, z).
        for (int32_t element : elements) {
            if (ask(element, 0) == 0)
                continue;
            const int64_t dx = int64_t(block[3]) - arg(0), dz = int64_t(block[4]) - arg(1);
            if (KIIntegerSqrt(static_cast<uint64_t>(dx * dx + dz * dz)) > static_cast<uint64_t>(std::max(arg(2), 0)))
                return false;
        }
        return true;
    }
    if (entry.kind == KINativeKind::ArrayAny) {
        for (int32_t element : elements)
            if (ask(element, arg(0)) != 0)
                return true;
        return false;
    }
    if (entry.kind == KINativeKind::ArrayAllPairs) {
        // {a, b}: an element matching one target only fails where the other is the attackers'
        // target and the element is attacking.
        const int32_t a = arg(0), b = arg(1);
        for (int32_t element : elements) {
            int32_t attacking = 0;
            if (a == kKIAttackingTarget || b == kKIAttackingTarget) {
                std::vector<int32_t> state{kKIIsAttacking, 2, module.GetSpieler(), element};
                Send(module, state);
                attacking = state[2];
            }
            const bool e = ask(element, a) != 0;
            const bool f = ask(element, b) != 0;
            if (e && f)
                continue;
            if ((b == kKIAttackingTarget && e && attacking != 0) || (a == kKIAttackingTarget && f && attacking != 0))
                return false;
        }
        return true;
    }
    for (int32_t element : elements)
        if (ask(element, arg(0)) == 0)
            return false;
    return true;
}

void CKINatives::KIN_Distance(CKIStack& stack)
{
    const int64_t z2 = stack.Pop();
    const int64_t x2 = stack.Pop();
    const int64_t z1 = stack.Pop();
    const int64_t x1 = stack.Pop();
    const uint64_t dx = static_cast<uint64_t>(x1 > x2 ? x1 - x2 : x2 - x1);
    const uint64_t dz = static_cast<uint64_t>(z1 > z2 ? z1 - z2 : z2 - z1);
    // Two squares of 32-bit differences can pass 64 bits: such a sum saturates.
    const uint64_t sx = dx * dx;
    const uint64_t sz = dz * dz;
    const uint64_t sum = sx > UINT64_MAX - sz ? UINT64_MAX : sx + sz;
    stack.Push(static_cast<int32_t>(static_cast<uint32_t>(KIIntegerSqrt(sum))));
}

void CKINatives::KIN_Sleep(CKIModuleObject& module, CKIStack& stack) { module.SetPauseCounter(stack.Pop()); }

void CKINatives::KIN_GetOwnPlayer(CKIModuleObject& module, CKIStack& stack) { stack.Push(module.GetSpieler()); }

void CKINatives::KIN_ArrayRemoveAt(CKIStack& stack, CDataObject& data)
{
    const int32_t index = stack.Pop();
    CKIMemoryMap* array = data.FindArray(static_cast<uint32_t>(stack.Pop()));
    if (!array) {
        Logger().Error("%s\n", kKINoArray);
        return;
    }
    array->RemoveIndex(static_cast<uint32_t>(index));
}

void CKINatives::KIN_ArrayInsertAt(CKIStack& stack, CDataObject& data)
{
    const int32_t value = stack.Pop();
    const int32_t index = stack.Pop();
    CKIMemoryMap* array = data.FindArray(static_cast<uint32_t>(stack.Pop()));
    if (!array) {
        Logger().Error("%s\n", kKINoArray);
        return;
    }
    array->InsertAt(value, static_cast<uint32_t>(index));
}
