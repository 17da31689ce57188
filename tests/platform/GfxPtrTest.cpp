/*
 * Checks through a plain counter that CGfxPtr adopts a raw pointer without AddRef, hands its one
 * reference on when moved, and gives it back on reset or at scope end, but not after release().
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/GfxPtr.h"
#include "platform/GraphicsDevice.h"

namespace {

// Counts what the holder gives back; never freed by Release.
class CountedObject : public IGfxUnknown {
public:
    uint32_t AddRef() override { return ++m_References; }
    uint32_t Release() override { return --m_References; }
    int m_References = 1;
};

TEST(GfxPtr, GivesBackItsOneReferenceExactlyOnce)
{
    CountedObject a, b;
    {
        CGfxPtr<CountedObject> held(&a);
        EXPECT_EQ(a.m_References, 1);  // adopted, not AddRef'd
        CGfxPtr<CountedObject> moved(std::move(held));
        EXPECT_EQ(held.get(), nullptr);
        moved.reset(&b);
        EXPECT_EQ(a.m_References, 0);
        EXPECT_EQ(b.m_References, 1);
    }
    EXPECT_EQ(b.m_References, 0);
    // Still 0: held was emptied by the move, and a second Release would show here as -1.
    EXPECT_EQ(a.m_References, 0);
}

TEST(GfxPtr, ReleasedPointerIsNotGivenBack)
{
    CountedObject a;
    CountedObject* raw = nullptr;
    {
        CGfxPtr<CountedObject> held(&a);
        raw = held.release();
    }
    EXPECT_EQ(raw, &a);
    EXPECT_EQ(a.m_References, 1);
}

} // namespace
