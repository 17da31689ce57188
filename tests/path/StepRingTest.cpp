// The walking window's ring must answer exactly as the vector it replaced: the same steps at
// the same indices after any mix of walking (front off), planning (back on), projections
// (front on), growth past its capacity and wrap-around.
#include "path/StepRing.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Derives position, direction and speed from one number, so each step is recognisable and a lost,
// repeated or swapped step shows up in the comparison.
BStarStep StepAt(int32_t n)
{
    BStarStep s;
    s.m_pos = CPoint2D(n * 4096, -n);
    s.m_dir = n * 7;
    s.m_speed = n;
    return s;
}

// Reads the ring in two ways: by index for position and direction, and through its iterators for
// speed. Both have to follow the wrap from the end of the storage to its start.
void ExpectSame(const CStepRing& ring, const std::deque<BStarStep>& model)
{
    // The sizes must match before the loops index both containers, hence ASSERT. It leaves only
    // this function, not the calling test.
    ASSERT_EQ(ring.size(), model.size());
    ASSERT_EQ(ring.empty(), model.empty());
    for (size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(ring[i].m_pos, model[i].m_pos) << "index " << i;
        EXPECT_EQ(ring[i].m_dir, model[i].m_dir) << "index " << i;
    }
    size_t i = 0;
    for (const BStarStep& s : ring)
        EXPECT_EQ(s.m_speed, model[i++].m_speed);
    EXPECT_EQ(static_cast<size_t>(ring.end() - ring.begin()), model.size());
}

// Replays each string of operations on the ring and on a std::deque, and compares the two after
// every single operation, so a failure appears at the step that caused it.
TEST(StepRing, AnswersAsAQueueOfStepsUnderEveryMixOfOperations)
{
    // b: back on, f: front on, p: front off, q: back off, c: clear.
    struct Case {
        const char* name;
        std::string ops;
    };
    const Case cases[] = {
        {"fill past the first capacity", std::string(20, 'b')},
        {"walk a window: one off the front, one on the back", std::string(12, 'b') + std::string(40, 'x')},
        {"projection puts a step before the window", "bbbbbbbpppfbbbbbbfff"},
        {"grow while wrapped", "bbbbbbppppbbbbbbbbbbbbbbfb"},
        {"emptied and refilled", "bbbppppbqqbbc" "bbbbbbbbbbbbbbbbb"},
        {"back off and front on alternate", "bbbqfqfqfqbbbbbbbbbb"},
        // 101 steps, a full window's storage, then wrapped both ways and grown past it.
        {"a full window walks, wraps and grows", std::string(101, 'b') + std::string(150, 'x') + "pppfffffbbbb"},
        {"a full window taken from the front", std::string(101, 'b') + "ppp" + std::string(3, 'f') + "fb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStepRing ring;
        std::deque<BStarStep> model;
        int32_t next = 1;
        for (char op : c.ops) {
            switch (op) {
            case 'b':
                // Both containers get the step with the same number; next advances only in the
                // second call.
                ring.push_back(StepAt(next));
                model.push_back(StepAt(next++));
                break;
            case 'f':
                ring.push_front(StepAt(next));
                model.push_front(StepAt(next++));
                break;
            case 'p':
                // Popping an empty deque is undefined, so the operation is skipped. The row with
                // "bbbpppp" relies on this: its fourth pop finds nothing left.
                if (!model.empty()) {
                    ring.pop_front();
                    model.pop_front();
                }
                break;
            case 'q':
                if (!model.empty()) {
                    ring.pop_back();
                    model.pop_back();
                }
                break;
            // Has no check for empty, so a row must fill the window before its first 'x', as the
            // rows with 12 and 101 steps do.
            case 'x':  // the walking tick
                ring.pop_front();
                model.pop_front();
                ring.push_back(StepAt(next));
                model.push_back(StepAt(next++));
                break;
            case 'c':
                ring.clear();
                model.clear();
                break;
            }
            ExpectSame(ring, model);
        }
        // front and back need at least one step, and a row may end empty.
        if (!model.empty()) {
            EXPECT_EQ(ring.front().m_dir, model.front().m_dir);
            EXPECT_EQ(ring.back().m_dir, model.back().m_dir);
        }
    }
}

TEST(StepRing, CopiesMovesAndResizesKeepTheOrderOfTheSteps)
{
    CStepRing ring;
    std::deque<BStarStep> model;
    // Fourteen steps in and five off the front leave steps 6 to 14, which no longer begin at the
    // start of the storage.
    for (int32_t n = 1; n <= 14; ++n) {
        ring.push_back(StepAt(n));
        model.push_back(StepAt(n));
    }
    for (int i = 0; i < 5; ++i) {
        ring.pop_front();
        model.pop_front();
    }
    const CStepRing copy = ring;  // a wrapped ring, straightened by the copy
    ExpectSame(copy, model);
    EXPECT_EQ(copy.ToVector().size(), model.size());

    // A move must leave the source empty and not merely unspecified, which the check on ring below
    // relies on.
    CStepRing moved = std::move(ring);
    ExpectSame(moved, model);
    EXPECT_TRUE(ring.empty());

    // Growing from 9 to 12 adds three default steps at the back; shrinking to 3 then keeps the
    // oldest three, steps 6 to 8.
    moved.resize(12);
    model.resize(12);
    ExpectSame(moved, model);
    EXPECT_EQ(moved[11].m_pos, CPoint2D());
    moved.resize(3);
    model.resize(3);
    ExpectSame(moved, model);

    // Assignment from a vector or a braced list replaces the whole content, whatever was held
    // before.
    moved = std::vector<BStarStep>{StepAt(40), StepAt(41)};
    ExpectSame(moved, {StepAt(40), StepAt(41)});
    moved = {StepAt(50)};
    ExpectSame(moved, {StepAt(50)});
}

// One step is taken off before one is added, so the size never passes 101 and the storage need not
// grow during the walk.
TEST(StepRing, AWalkingWindowStopsAllocatingOnceItHasItsSize)
{
    CStepRing ring;
    for (int32_t n = 0; n < 101; ++n)
        ring.push_back(StepAt(n));
    const size_t capacity = ring.capacity();
    // Growth ends at exactly 101 slots for a full window, not at the next doubling.
    EXPECT_EQ(capacity, 101u);
    for (int32_t n = 0; n < 1000; ++n) {
        ring.pop_front();
        ring.push_back(StepAt(n));
    }
    EXPECT_EQ(ring.capacity(), capacity);
    EXPECT_EQ(ring.back().m_speed, 999);
    // The window holds the last 101 steps, numbers 899 to 999.
    EXPECT_EQ(ring.front().m_speed, 999 - 100);
}

} // namespace
