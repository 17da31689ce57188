// The attack search queue answers "does this unit wait" from a count beside its lists: the
// answer must agree with a walk of the lists after every kind of change.
#include "behaviours/combat/AttackSearchQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Scripts of queue operations are played step by step, and after each step the quick answer of
// Contains is compared with a search through the lists themselves. The search is slow but keeps no
// count of its own, so it can't go wrong in the same way. Only agreement is tested: the scripts
// don't state who should be waiting at any point.
bool Listed(const CAttackSearchQueue& queue, HID hid)
{
    for (int32_t l = 0; l < CAttackSearchQueue::LIST_COUNT; ++l) {
        const CIntList& list = queue.GetList(l);
        if (std::find(list.begin(), list.end(), hid) != list.end())
            return true;
    }
    return false;
}
} // namespace

TEST(AttackSearchQueue, WaitingAgreesWithTheListsAfterEveryChange)
{
    const HID a = MakeHID(1, 0, 1), b = MakeHID(2, 0, 1), c = MakeHID(3, 0, 1), d = MakeHID(4, 0, 1);
    // These two belong to lists 2 and 12, the others to list 0.
    const HID e = MakeHID(5, 2, 1), outside = MakeHID(6, 12, 1);
    const std::vector<HID> all = {a, b, c, d, e, outside};
    enum Op { kAdd, kRemove, kTurn, kSnapshot, kBudget, kClean, kClear };
    struct Step {
        Op op;
        // Operations on the whole queue ignore this and carry 0.
        HID hid;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The rows aim at changes where a count could drift: removing a unit that is no longer there,
    // adding one twice, or dropping entries through Clean and Clear instead of Remove. The last
    // two add a unit again afterwards, so a count left too high or too low would show.
    const Case cases[] = {
        {"add and remove", {{kAdd, a}, {kAdd, b}, {kRemove, a}, {kRemove, a}, {kAdd, e}}},
        {"another list's HID never enters", {{kAdd, outside}, {kRemove, outside}}},
        {"twice listed, removed once", {{kAdd, a}, {kAdd, a}, {kRemove, a}}},
        {"turns within the budget", {{kAdd, a}, {kAdd, b}, {kAdd, c}, {kAdd, d}, {kTurn, b}, {kTurn, d}, {kTurn, a}}},
        {"a turn beyond the budget keeps its place",
         {{kAdd, a}, {kAdd, b}, {kAdd, c}, {kAdd, d}, {kTurn, a}, {kTurn, b}, {kTurn, c}, {kTurn, d}, {kBudget, 0},
          {kTurn, d}}},
        {"stale front entries cleaned",
         {{kAdd, a}, {kAdd, b}, {kAdd, c}, {kAdd, d}, {kSnapshot, 0}, {kClean, 0}, {kAdd, a}}},
        {"cleared", {{kAdd, a}, {kAdd, e}, {kClear, 0}, {kAdd, b}}},
    };
    // Inside the loop c is the case and hides the HID of that name; the HID is still reached
    // through all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAttackSearchQueue queue;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            switch (s.op) {
            case kAdd: queue.Add(s.hid); break;
            case kRemove: queue.Remove(s.hid); break;
            case kTurn: queue.TakeTurn(s.hid); break;
            case kSnapshot: queue.Snapshot(); break;
            case kBudget: queue.ResetBudget(); break;
            case kClean: queue.Clean(); break;
            case kClear: queue.Clear(); break;
            }
            // Every HID is checked, not just the one in the step, so a change that upsets another
            // unit's count is caught. The first mismatch ends the test, as later steps would build
            // on a wrong state.
            for (HID hid : all)
                ASSERT_EQ(queue.Contains(hid), Listed(queue, hid)) << "after step " << i << ", HID " << hid;
        }
    }
}
