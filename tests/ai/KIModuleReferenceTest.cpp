// Running AI module instances as saved: an instance is made again from its engine's template of
// the saved module index, with the engine, parent and flag of the archive's context; what
// cannot be made stays none and fails the load.
#include "ai/KIEngine.h"
#include "ai/KIModuleObject.h"
#include "core/TextArchive.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
// A module with one value and a child, read the way module instances read theirs.
class TestModule : public CKIModuleObject {
public:
    using CKIModuleObject::CKIModuleObject;
    // Called on the template held by the engine's table. The new module takes the template's own
    // index and records the arguments untouched, so the tests can see which context the archive
    // used; the caller owns the result.
    std::unique_ptr<CKIModuleObject> CreateInstance(CKIEngine* engine, CKIModuleObject* parent, int32_t flag) override
    {
        if (refuse)
            return nullptr;
        auto made = std::make_unique<TestModule>(m_ModulIndex);
        made->engine = engine;
        made->parent = parent;
        made->flag = flag;
        return made;
    }
    // Saving and loading share this path. While the child is handled, the archive's context names
    // this module as parent with flag 0, so a child made during a load is told who holds it.
    bool Serialize(CTextArchive& a) override
    {
        a.MemberInt("m_lStatus", status, 0);
        // The outer context must be put back before returning: own lives on this stack frame, and
        // a pointer to it left in the archive would dangle.
        KIModuleContext* previous = a.GetContext<KIModuleContext>();
        KIModuleContext own{engine, this, 0};
        a.SetContext(&own);
        a.Member("m_pChild", child, 0);
        a.SetContext(previous);
        return true;
    }
    int32_t status = 0;
    std::unique_ptr<CKIModuleObject> child;
    CKIEngine* engine = nullptr;
    CKIModuleObject* parent = nullptr;
    // Starts at -1 because the contexts here pass 1 for the outermost module and 0 for a child;
    // either value therefore proves that CreateInstance stored it.
    int32_t flag = -1;
    bool refuse = false;
};

class TestEngine : public CKIEngine {
public:
    // The table takes ownership, but the object stays where it is on the heap, so the reference
    // returned lets a test alter the template afterwards. It is taken before the move, which
    // leaves module empty.
    TestModule& AddTemplate(int32_t index)
    {
        auto module = std::make_unique<TestModule>(index);
        TestModule& made = *module;
        m_ModuleTable[index] = std::move(module);
        return made;
    }
    bool Serialize(CTextArchive&) override { return true; }
};

std::string Save(std::unique_ptr<CKIModuleObject>& module)
{
    return SaveArchiveText([&](CTextArchive& a) { a.Member("m_Module", module, 0); });
}

// The outermost module gets no parent and flag 1. The context is a local of the lambda, so it is
// taken out of the archive before the lambda ends.
bool Load(const std::string& text, TestEngine& engine, std::unique_ptr<CKIModuleObject>& module)
{
    return LoadArchiveText(text, [&](CTextArchive& a) {
        KIModuleContext context{&engine, nullptr, 1};
        a.SetContext(&context);
        a.Member("m_Module", module, 0);
        a.SetContext<KIModuleContext>(nullptr);
    });
}

std::unique_ptr<CKIModuleObject> Running()
{
    auto module = std::make_unique<TestModule>(3);
    module->status = 17;
    auto child = std::make_unique<TestModule>(8);
    child->status = -2;
    module->child = std::move(child);
    return module;
}
} // namespace

TEST(KIModuleReference, AnInstanceIsMadeFromItsTemplateAndReadBack)
{
    std::unique_ptr<CKIModuleObject> saved = Running();
    const std::string text = Save(saved);
    // Searching backwards from position 0 can only match at the start, so this compares a prefix.
    // The closing tags are covered by saving the loaded module again below.
    EXPECT_EQ(text.rfind("<m_Module><ModulIndex>3</><m_lStatus>17</><m_pChild><ModulIndex>8</>", 0), 0u) << text;

    TestEngine engine;
    engine.AddTemplate(3);
    engine.AddTemplate(8);
    std::unique_ptr<CKIModuleObject> loaded;
    LogCapture log;
    ASSERT_TRUE(Load(text, engine, loaded)) << log.All();
    auto* top = dynamic_cast<TestModule*>(loaded.get());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetModuleIndex(), 3);
    EXPECT_EQ(top->status, 17);
    EXPECT_EQ(top->engine, &engine);
    EXPECT_EQ(top->parent, nullptr);
    EXPECT_EQ(top->flag, 1);
    auto* child = dynamic_cast<TestModule*>(top->child.get());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetModuleIndex(), 8);
    EXPECT_EQ(child->status, -2);
    EXPECT_EQ(child->parent, top);
    EXPECT_EQ(child->flag, 0);
    EXPECT_EQ(Save(loaded), text);
}

TEST(KIModuleReference, NoneSavesAnEmptyElementAndLoadsAsNone)
{
    std::unique_ptr<CKIModuleObject> none;
    const std::string text = Save(none);
    TestEngine engine;
    // Starts with a module in place, so that the null afterwards shows that loading an empty
    // element clears the pointer rather than leaving it as it was.
    std::unique_ptr<CKIModuleObject> loaded = Running();
    EXPECT_TRUE(Load(text, engine, loaded));
    EXPECT_EQ(loaded, nullptr);
    EXPECT_FALSE(engine.HasModuleEntry(0));
}

TEST(KIModuleReference, AModuleThatCannotBeMadeStaysNoneAndFailsTheLoad)
{
    std::unique_ptr<CKIModuleObject> saved = Running();
    const std::string text = Save(saved);
    {
        // Index 3 unknown: entered without a template.
        TestEngine engine;
        std::unique_ptr<CKIModuleObject> loaded;
        LogCapture log;
        EXPECT_FALSE(Load(text, engine, loaded));
        EXPECT_EQ(loaded, nullptr);
        EXPECT_TRUE(engine.HasModuleEntry(3));
        EXPECT_GE(log.Count(LOG_WARNING), 1u);
    }
    {
        // The template refuses to make an instance.
        TestEngine engine;
        // The flag is set on the template inside the table, so the index is found and it is
        // CreateInstance that answers null.
        engine.AddTemplate(3).refuse = true;
        std::unique_ptr<CKIModuleObject> loaded;
        LogCapture log;
        EXPECT_FALSE(Load(text, engine, loaded));
        EXPECT_EQ(loaded, nullptr);
        EXPECT_GE(log.Count(LOG_WARNING), 1u);
    }
    {
        // The child's template is missing: the parent loads, its child stays none.
        TestEngine engine;
        engine.AddTemplate(3);
        std::unique_ptr<CKIModuleObject> loaded;
        LogCapture log;
        // TestModule::Serialize returns true whatever happens to its child, so this failure has to
        // reach the result through the archive itself.
        EXPECT_FALSE(Load(text, engine, loaded));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(static_cast<TestModule&>(*loaded).child, nullptr);
    }
}

TEST(KIModuleReference, AnElementWithoutIndexLeavesTheTableAlone)
{
    TestEngine engine;
    std::unique_ptr<CKIModuleObject> loaded;
    // The status of 4 has no module to go to. Unlike an index that cannot be made, a missing index
    // counts as none and the load still succeeds.
    EXPECT_TRUE(Load("<m_Module><m_lStatus>4</></>", engine, loaded));
    EXPECT_EQ(loaded, nullptr);
    EXPECT_FALSE(engine.HasModuleEntry(0));
}
