// The animation state of a held 3D object as saved: an instance of its own and a shared one
// come back animating where they stood; none stays none; names and animations that are not
// there are refused.
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "game/GameEngine.h"
#include "game/LevelTestSupport.h"
#include "world/AnimationStateRecord.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
// Saves held model instances to archive text, loads them back and compares the outcome. SaveMesh
// and LoadMesh work on the same "arrowmesh" section, so saved text can be loaded as it is or
// damaged first to provoke a refusal. The fixture puts its own model manager into the global
// pointer for the length of a test and skips when the demo data is missing. Comparing saved text
// stands in for comparing the animation state field by field.
constexpr const char* kSoldierModel = "data\\q3d\\demo\\soldat.qmo";

std::string SaveMesh(SMeshRef& mesh)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    archive.Member("arrowmesh", mesh, 0);
    // The length is passed explicitly, so the string ends where the written data ends and needs no
    // terminator.
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// The archive's result and whether the load failed.
std::pair<bool, bool> LoadMesh(const std::string& text, CGameEngine* game, SMeshRef& mesh)
{
    std::string data = text;
    CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
    CTextArchive archive;
    if (!archive.Attach(&file, true))
        return {false, true};
    // The game has to be in place before the record is read, so that it is at hand when the model
    // is loaded.
    archive.SetContext<CGameEngine>(game);
    // The record's own result: the archive's member operation does not pass it on.
    if (!archive.BeginSection("arrowmesh", 0))
        return {false, archive.HasLoadFailed()};
    const bool result = SerializeRecord(archive, mesh, 0);
    // The failure flag is read after the section is closed, so an error in closing it counts as
    // well.
    archive.EndSection("arrowmesh");
    return {result, archive.HasLoadFailed()};
}

class AnimationStateRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_Folder.HasArchive())
            GTEST_SKIP() << "the demo_data target was not built";
        m_Previous = g_pModelManager;
        g_pModelManager = &m_Models;
    }
    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp. In that case m_Previous was never filled, and
        // restoring it would set the global manager to null.
        if (m_Folder.HasArchive())
            g_pModelManager = m_Previous;
    }
    // Members are destroyed in reverse order, so the folder outlives the manager and the engine.
    // The global pointer is put back in TearDown, before m_Models goes.
    GameFolder m_Folder{"animation_state_record"};
    CModelManager m_Models{nullptr};
    CModelManager* m_Previous = nullptr;
    CGameEngine m_Game;
};
} // namespace

TEST_F(AnimationStateRecord, HeldObjectsComeBackAsTheyStood)
{
    struct Case {
        const char* name;
        bool shared;
        bool animate;
    };
    const Case cases[] = {{"own instance, animating", false, true}, {"shared instance, still", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SMeshRef mesh;
        if (c.shared)
            mesh = CModelInstanceRef::Borrowed(m_Game.LoadSharedModel(kSoldierModel, false));
        else
            mesh = m_Game.LoadModel(kSoldierModel, false);
        ASSERT_NE(mesh.Get(), nullptr);
        if (c.animate) {
            // Animation 1 is started next, so the model needs at least two. Using an index other
            // than 0 shows that the saved index is really read back.
            ASSERT_GT(mesh.Get()->GetModel()->GetAnimationCount(), 1);
            mesh.Get()->StartAnimation(1, 96.0f, false, 250);
        }
        const std::string text = SaveMesh(mesh);
        SMeshRef loaded;
        const auto [result, failed] = LoadMesh(text, &m_Game, loaded);
        EXPECT_TRUE(result);
        EXPECT_FALSE(failed);
        ASSERT_NE(loaded.Get(), nullptr);
        EXPECT_EQ(loaded.Get()->IsShared(), c.shared);
        EXPECT_EQ(loaded.OwnsObject(), !c.shared) << "only an instance of its own is owned";
        // Saving the loaded mesh again must give the same text, which covers all that the record
        // stores without naming its fields here.
        EXPECT_EQ(SaveMesh(loaded), text);
    }
}

TEST_F(AnimationStateRecord, NoneAndUnloadableModelsGiveNone)
{
    SMeshRef none;
    const std::string empty = SaveMesh(none);
    EXPECT_EQ(empty, "<arrowmesh></>");
    SMeshRef loaded;
    // The target starts out holding a model, so the null pointer at the end proves that loading
    // clears it and does not merely leave it alone.
    loaded = m_Game.LoadModel(kSoldierModel, false);
    const auto [result, failed] = LoadMesh(empty, &m_Game, loaded);
    EXPECT_FALSE(result) << "an empty element is a missing member";
    EXPECT_FALSE(failed);
    EXPECT_EQ(loaded.Get(), nullptr);
}

TEST_F(AnimationStateRecord, NamesAndAnimationsThatAreNotThereAreRefused)
{
    SMeshRef mesh;
    mesh = m_Game.LoadModel(kSoldierModel, false);
    ASSERT_TRUE(mesh.OwnsObject());
    // Index 0 and time 40 are the values that the replacements below search for in the saved text.
    // Changing them here means changing those strings too.
    mesh.Get()->StartAnimation(0, 128.0f, false, 40);
    const std::string text = SaveMesh(mesh);
    const std::string name = mesh.Get()->GetModel()->GetName();
    struct Case {
        const char* name;
        std::string from;
        std::string to;
    };
    // The search strings include the following "<", so a value matches as a whole and not as the
    // start of a longer number.
    const Case cases[] = {
        {"a model outside the data", "<name>" + name + "<", "<name>../../etc/soldat.qmo<"},
        {"an absolute model path", "<name>" + name + "<", "<name>/tmp/soldat.qmo<"},
        {"an animation the model lacks", "<animindex>0<", "<animindex>999<"},
        {"an index below none", "<animindex>0<", "<animindex>-2<"},
        {"a negative time", "<animtime>40<", "<animtime>-1<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = text;
        const size_t at = bad.find(c.from);
        // Without this check, a pattern that is not found would leave no valid place for the
        // replacement.
        ASSERT_NE(at, std::string::npos) << text;
        bad.replace(at, c.from.size(), c.to);
        // Created anew for each case and before the load, so exactly one warning must come from
        // this refusal.
        LogCapture log;
        SMeshRef loaded;
        const auto [result, failed] = LoadMesh(bad, &m_Game, loaded);
        EXPECT_FALSE(result);
        // Unlike the empty element above, which is merely missing, a bad value marks the whole
        // load as failed.
        EXPECT_TRUE(failed);
        EXPECT_EQ(loaded.Get(), nullptr);
        EXPECT_EQ(log.Count(LOG_WARNING), 1u);
    }
}
