// Reading and writing .pef files, the effect manager's cache, billboard and object timing.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "render/effects/BillboardEffect.h"
#include "render/effects/ObjectEffect.h"
#include "render/effects/ParticleEffect.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <fstream>
#include <sstream>
#include <string>

using namespace effecttest;

namespace {
// The cast is unchecked, so part i must be a particle part. Callers rely on the order of the parts
// in the text they loaded. The reference points into the effect's template, so use it while the
// effect is held.
const CParticleEffectTemplate& ParticleTemplate(const CEffect& e, size_t i = 0)
{
    return *static_cast<const CParticleEffectTemplate*>(e.GetParts()[i]->GetTemplate());
}
} // namespace

// One text puts several reader rules together, so an edit to one of its lines can shift more than
// one expectation below.
TEST(PefReader, BlocksPartsAndKeywordOrder)
{
    CEffectManager manager;
    // Text ahead of the first block is skipped. Keywords are found inside a line, not only as
    // whole words: a texture path holding NAME counts as a NAME line, and a top-level
    // PARTICLEEFFECT counts as EFFECT.
    const char* text =
        "junk before\n"
        "EFFECT\n{\n"
        "\tMOVEMENTTIME 2.5\n"
        "\tPARTICLEEFFECT\n\t{\n"
        "\t\tTEXTURE \"data/NAME.tga\"\n"   // NAME is tested first: the line sets the name
        "\t\tEMIT 33\n"
        "\t\tSIZEX0 0 9\n"                   // SIZEX3 never comes: all four back to 5
        "\t\tLOOP 0\n"
        "\t}\n"
        "\tBILLBOARDEFFECT\n\t{\n"
        "\t\tPOSITION 1 2 3\n"
        "\t\tBILLBOARDLAYER\n\t\t{\n"
        "\t\t\tNUMTEX 2\n\t\t\tTEXTURE0 \"a.tga\"\n\t\t\tnothing\n"
        "\t\t\tSTART 0.5 DURATION 3\n"      // both keywords take the first number after the first word
        "\t\t}\n"
        "\t}\n"
        "}\n"
        "PARTICLEEFFECT\n{\n\tOBJECTEFFECT\n\t{\n\t\tDURATION 750\n\t}\n}\n";  // "EFFECT" inside opens a block
    auto effect = Load(manager, "Data/Effects/Test.PEF", text);
    ASSERT_TRUE(effect);
    // The particle and billboard parts come from the first block and the object part from the
    // second: both blocks add to the same effect, in file order. The casts below depend on these
    // indices.
    ASSERT_EQ(effect->GetParts().size(), 3u);
    EXPECT_FLOAT_EQ(effect->GetTemplate()->m_MovementTime, 2.5f);
    const CParticleEffectTemplate& p = ParticleTemplate(*effect);
    EXPECT_EQ(p.m_Name, "data/NAME.tga");
    EXPECT_EQ(p.TextureName, "");
    EXPECT_EQ(p.Emit, 33);
    EXPECT_EQ(p.Loop, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p.Width.Value[k][0], 5.0f);
    const auto& b = *static_cast<const CBillboardEffectTemplate*>(effect->GetParts()[1]->GetTemplate());
    EXPECT_EQ(b.Position, Vector3(1, 2, 3));
    ASSERT_EQ(b.Layers.size(), 1u);
    // NUMTEX 2 sizes the list and TEXTURE0 fills the first entry. No TEXTURE1 follows, so the
    // second stays an empty string, and the unknown line between does no harm.
    EXPECT_EQ(b.Layers[0]->TextureNames, (std::vector<std::string>{"a.tga", ""}));
    EXPECT_FLOAT_EQ(b.Layers[0]->Start, 0.5f);
    EXPECT_FLOAT_EQ(b.Layers[0]->Duration, 0.5f);
    const auto& o = *static_cast<const CObjectEffectTemplate*>(effect->GetParts()[2]->GetTemplate());
    EXPECT_EQ(o.DurationMs, 750);
    // The name was passed in mixed case and is kept in lower case, which is what lets the cache
    // match names whatever their case.
    EXPECT_EQ(effect->GetTemplate()->m_Name, "data/effects/test.pef");
}

TEST(PefReader, EndsAtTheEndOfTheDataWithoutClosingBraces)
{
    // The texts break off at different depths: inside a particle block, inside a layer, after a
    // part keyword with no brace, and right after EFFECT. The reader has to stop at the end of the
    // data instead of waiting for a brace.
    const char* cut[] = {
        "EFFECT\n{\nPARTICLEEFFECT\n{\nEMIT 5\n",
        "EFFECT\n{\nBILLBOARDEFFECT\n{\nBILLBOARDLAYER\n{\nXSCALE_MIN_MAX 0 2\n",
        "EFFECT\n{\nBILLBOARDEFFECT\n{\nBILLBOARDLAYER\n{\nNUMTEX 3\nTEXTURE \"x\"\n",
        "EFFECT\n{\nOBJECTEFFECT\n",
        "EFFECT\n",
    };
    for (const char* text : cut) {
        // A new manager for each text: they all load under the name "cut", and a shared manager
        // would hand back the first template without reading the others.
        CEffectManager manager;
        EXPECT_TRUE(Load(manager, "cut", text)) << text;
    }
}

// A refused value costs only itself: the effect still loads, and the log names the keyword.
TEST(PefReader, BadCountsAndValuesAreRefusedWithALogLine)
{
    struct Row {
        const char* name;
        const char* text;
        const char* logged;
    };
    const Row rows[] = {
        {"life 0", "EFFECT\n{\nPARTICLEEFFECT\n{\nLIFE 0\n}\n}\n", "LIFE"},
        {"negative emit", "EFFECT\n{\nPARTICLEEFFECT\n{\nEMIT -4\n}\n}\n", "EMIT"},
        {"numtex", "EFFECT\n{\nBILLBOARDEFFECT\n{\nBILLBOARDLAYER\n{\nNUMTEX 100000000\n}\n}\n}\n", "NUMTEX"},
        {"blend", "EFFECT\n{\nOBJECTEFFECT\n{\nSRCBLEND 99\n}\n}\n", "SRCBLEND"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The capture is made anew for each row and before the load, so a line logged for one row
        // cannot satisfy the next.
        LogCapture log;
        CEffectManager manager;
        auto effect = Load(manager, row.name, row.text);
        ASSERT_TRUE(effect);
        EXPECT_TRUE(log.Contains(row.logged)) << log.All();
    }
    CEffectManager manager;
    auto effect = Load(manager, "life", rows[0].text);
    // What stands after a refusal: LIFE 0 leaves 2 and EMIT -4 leaves 0. The texts are taken by
    // index, so the first two rows must keep their places.
    EXPECT_EQ(ParticleTemplate(*effect).Life, 2.0f);
    EXPECT_EQ(ParticleTemplate(*Load(manager, "emit", rows[1].text)).Emit, 0);
}

TEST(PefReader, WrittenPartsReadBackTheSame)
{
    CEffectManager manager;
    auto original = Load(manager, "orig",
                         "EFFECT\n{\nPARTICLEEFFECT\n{\nNAME \"p\"\nEMIT 7\nGRAVITY 1 -2 3\nCOLOR2 1.5 10 20 30\n"
                         "COLOR3 2 40 50 60\nSPIN 4\nLIFE 2\nEMTTYPE 7\n}\nBILLBOARDEFFECT\n{\nBILLBOARDLAYER\n{\n"
                         "ROTATION_MIN_MAX -360 360\n64 32 0\nSIZE 10 20\n}\n}\nOBJECTEFFECT\n{\nFADE_IN 1\nMOVEMENT 64\n}\n}\n");
    // Parts write only their own blocks, so the test supplies the EFFECT braces around them.
    std::string text = "EFFECT\n{\n";
    for (const auto& part : original->GetParts())
        ASSERT_TRUE(part->Write(text));
    text += "}\n";
    // The name must differ from "orig"; under the same name the manager would reuse the cached
    // template and the written text would go unread.
    auto copy = Load(manager, "copy", text);
    ASSERT_EQ(copy->GetParts().size(), 3u);
    const CParticleEffectTemplate& a = ParticleTemplate(*original);
    const CParticleEffectTemplate& b = ParticleTemplate(*copy);
    EXPECT_EQ(b.Emit, 7);
    EXPECT_EQ(b.Gravity, Vector3(1, -2, 3));
    // COLOR3 2 40 50 60 has one number ahead of its three channels, so channel index 2 of key 3 is
    // 60.
    EXPECT_NEAR(b.Colour.Value[3][2], 60.0f, 1e-4f);
    // Compared with the original's stored rate, not with the 4 in the text, so the check does not
    // depend on the unit the rate is kept in.
    EXPECT_NEAR(b.SpinRate, a.SpinRate, 1e-5f);
    EXPECT_EQ(b.EmitterType, 1);  // neither 1 nor 2: written as 1
    const auto& la = *static_cast<const CBillboardEffectTemplate*>(original->GetParts()[1]->GetTemplate())->Layers[0];
    const auto& lb = *static_cast<const CBillboardEffectTemplate*>(copy->GetParts()[1]->GetTemplate())->Layers[0];
    EXPECT_NEAR(la.Curves[CURVE_ROTATION].Values[0], 6.2831855f, 1e-5f);  // 64 on -360..360: a full turn
    // The text gives three rotation values, but the whole curve is compared, so the points between
    // them must survive writing too.
    for (int i = 0; i < EFFECT_CURVE_POINTS; ++i)
        EXPECT_NEAR(lb.Curves[CURVE_ROTATION].Values[i], la.Curves[CURVE_ROTATION].Values[i], 1e-4f) << i;
    EXPECT_EQ(lb.HalfWidth, 10);
    EXPECT_EQ(static_cast<const CObjectEffectTemplate*>(copy->GetParts()[2]->GetTemplate())->Movement, 64);
}

TEST(EffectManagerCache, NamesDifferingInCaseShareOneTemplate)
{
    CEffectManager manager;
    auto first = Load(manager, "data/effects/Feuer.pef", "EFFECT\n{\nPARTICLEEFFECT\n{\nEMIT 3\n}\n}\n");
    // The second read is never consulted: the template of the first is reused.
    auto second = Load(manager, "DATA/EFFECTS/FEUER.PEF", "EFFECT\n{\n}\n");
    EXPECT_EQ(manager.GetTemplateCount(), 1u);
    EXPECT_EQ(second->GetTemplate(), first->GetTemplate());
    // The second text has no parts, so the one part found here can only come from the first
    // template.
    EXPECT_EQ(second->GetParts().size(), 1u);
    // Neither an uncached name nor a missing file gives an effect; the caller gets null and has to
    // test for it.
    EXPECT_FALSE(manager.InstantiateEffect("never.pef"));
    EXPECT_FALSE(manager.GetEffect("data/effects/does_not_exist.pef", true));
}

TEST(EffectManagerCache, EffectWithoutPartsIsNeverActiveAndStopsAtOnce)
{
    CEffectManager manager;
    // Text without any EFFECT block is no failure: it loads as an effect with no parts.
    auto effect = Load(manager, "empty", "no effect here\n");
    effect->Start(0);
    EXPECT_FALSE(effect->IsActive());
    // True means that nothing is left to run out, so the effect can be dropped at once.
    EXPECT_TRUE(effect->Stop());
}

TEST(EffectClock, UndrawnEffectWithoutAdvanceStandsStill)
{
    GameClock clock;
    CEffectManager manager;
    auto effect = manager.GetEffectFromLines("still", false, Lines("EFFECT\n{\nPARTICLEEFFECT\n{\nEMIT 10\n}\n}\n"));
    effect->Start(0);
    effect->Render();  // drawn once: counts as drawn for 200 ms
    clock.Step(100);
    // Move also advances the effect's own clock, here by the 100 ms stepped since the start.
    effect->Move(Vector3(1, 0, 0), 0.0f);
    EXPECT_EQ(effect->GetElapsed(), 100u);
    EXPECT_EQ(effect->GetPosition(), Vector3(1, 0, 0));
    for (int i = 0; i < 10; ++i) {  // a second off screen, moved every frame
        clock.Step(100);
        effect->Move(Vector3(float(i + 2), 0, 0), 0.0f);
    }
    // The draw was at 0 ms. The loop's first move comes at 200 ms and still counts, giving 200
    // elapsed and x = 2; from 300 ms on, time and position both stand still.
    EXPECT_EQ(effect->GetElapsed(), 200u);  // one more frame inside the window, then it froze
    EXPECT_EQ(effect->GetPosition(), Vector3(2, 0, 0));
    effect->Render();
    clock.Step(50);
    effect->Move(Vector3(9, 0, 0), 0.0f);
    // The game clock is at 1150 ms by now, but only the 50 ms since the new draw are added to the
    // 200.
    EXPECT_EQ(effect->GetElapsed(), 250u);  // resumes; the time off screen is lost
    EXPECT_EQ(effect->GetPosition(), Vector3(9, 0, 0));
}

TEST(BillboardTiming, LayerShowsPausesAndLoops)
{
    CEffectManager manager;
    auto effect = Load(manager, "bb",
                       "EFFECT\n{\nBILLBOARDEFFECT\n{\nBILLBOARDLAYER\n{\nSTART 0.5\nDURATION 1\nPAUSE 0.5\nLOOP 1\n}\n}\n}\n");
    effect->Start(0);
    // The part and its layer belong to the effect; these references are good only while it lives.
    auto& part = *static_cast<CBillboardEffect*>(effect->GetParts()[0].get());
    const CBillboardLayer& layer = *part.GetLayers()[0];
    struct Row {
        float t;
        bool visible;
    };
    // Clock values since the start (the first update only sets the reference).
    const Row rows[] = {{0.01f, false}, {0.4f, false}, {0.6f, true}, {1.45f, true}, {1.6f, false},
                        {2.05f, false}, {2.1f, true}, {2.5f, true}};
    // The layer keeps state between updates, so the times must rise. With the reference at 0.01 it
    // shows from 0.51 to 1.51, then pauses. At 2.05 the 2 second cycle is over but the layer is
    // still hidden; 2.1 shows it, so a repeat does not wait for START again.
    for (const Row& row : rows) {
        part.Update(row.t);
        EXPECT_EQ(layer.m_Visible, row.visible) << "t " << row.t;
    }
    EXPECT_TRUE(part.IsActive());
}

TEST(BillboardTiming, TextureIndexAndCurveKeys)
{
    CEffectManager manager;
    auto effect = Load(manager, "tex",
                       "EFFECT\n{\nBILLBOARDEFFECT\n{\nBILLBOARDLAYER\n{\nNUMTEX 4\nTEXTURE0 \"a\"\nTEXTURE1 \"b\"\n"
                       "TEXTURE2 \"c\"\nTEXTURE3 \"d\"\nDURATION 2\nLOOP 0\n}\n}\n}\n");
    effect->Start(0);
    auto& part = *static_cast<CBillboardEffect*>(effect->GetParts()[0].get());
    const CBillboardLayer& layer = *part.GetLayers()[0];
    part.Update(1.0f);  // reference
    struct Row {
        float l;
        int32_t texture;
    };
    // Four textures over 2 seconds get 0.5 seconds each. The samples lie mid-slot, away from
    // rounding at the borders: 0.75 / 2 * 4 = 1.5, which is texture 1.
    const Row rows[] = {{0.25f, 0}, {0.75f, 1}, {1.25f, 2}, {1.75f, 3}};
    for (const Row& row : rows) {
        part.Update(1.0f + row.l);
        EXPECT_EQ(layer.m_TextureIndex, row.texture) << row.l;
    }
    part.Update(5.0f);
    EXPECT_FALSE(part.IsActive());  // no loop: inactive once every layer ended
}

TEST(BillboardTiming, KeyFiftyIsHitExactly)
{
    // Template and layer are built by hand, without a reader or an owning effect. The layer is
    // given the template's address, so the template is declared first and outlives it.
    CBillboardLayerTemplate tmpl(nullptr);
    tmpl.Duration = 99.0f;
    CBillboardLayer layer(nullptr, &tmpl);
    layer.Update(1.0f);
    layer.Update(51.0f);  // l = 50 = DURATION * 50 / 99
    // Both keys equal and a zero fraction mean no blending. A position rounded to just under 50
    // would start from key 49 instead, hence the exact comparison.
    EXPECT_EQ(layer.m_KeyA, 50);
    EXPECT_EQ(layer.m_KeyB, 50);
    EXPECT_EQ(layer.m_Fraction, 0.0f);
}

TEST(ObjectFade, FadeInHoldFadeOutAndLoop)
{
    struct Row {
        float elapsed;
        float fade;
        bool active;
    };
    // The cycle is 0.5 fading in, 1.0 held and 0.5 fading out, 2 seconds in all. At 1.75 the fade
    // out has run 0.25 of its 0.5 seconds, so half is left.
    const Row plain[] = {{0.25f, 0.5f, true}, {0.5f, CObjectEffect::FULL_FADE, true}, {1.25f, CObjectEffect::FULL_FADE, true},
                         {1.75f, 0.5f, true}, {2.1f, CObjectEffect::FULL_FADE, false}};
    // Looping and plain effects must agree up to 2 seconds; only the last row tells them apart.
    for (int loop = 0; loop < 2; ++loop) {
        CEffectManager manager;
        std::string text = "EFFECT\n{\nOBJECTEFFECT\n{\nFADE_IN 1\nFADEIN_DUR 500\nDURATION 1000\nFADE_OUT 1\n"
                           "FADEOUT_DUR 500\nLOOP_FADING " +
                           std::to_string(loop) + "\n}\n}\n";
        auto effect = Load(manager, "fade" + std::to_string(loop), text);
        effect->Start(0);
        auto& part = *static_cast<CObjectEffect*>(effect->GetParts()[0].get());
        part.Update(10.0f);  // reference
        for (const Row& row : plain) {
            part.Update(10.0f + row.elapsed);
            if (row.elapsed > 2.0f) {
                EXPECT_EQ(part.IsActive(), loop == 1);
                if (loop == 1) {
                    // The update that passes the end starts the new cycle at zero. The 0.1 seconds
                    // overshot are not carried over, which would have given 0.2.
                    EXPECT_EQ(part.GetFade(), 0.0f);
                }
            } else {
                EXPECT_NEAR(part.GetFade(), row.fade, 1e-4f) << row.elapsed;
                EXPECT_TRUE(part.IsActive());
            }
        }
    }
}

TEST(PefReader, ThePlaguesEffectsAreLoopingSmokeOfTheDemoSet)
{
    // The free cloud's, the sick unit's and the unlucky one's; looked up by lower-case name.
    for (const char* name : {"data/effects/pestwolke.pef", "data/effects/pest.pef", "data/effects/pechgehabt.pef"}) {
        SCOPED_TRACE(name);
        // Opened as binary so that the reader gets the file's own line endings.
        std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/" + name, std::ios::binary);
        ASSERT_TRUE(in) << "the demo set holds it";
        std::stringstream text;
        text << in.rdbuf();
        CEffectManager manager;
        LogCapture log;
        auto effect = Load(manager, name, text.str());
        ASSERT_TRUE(effect);
        ASSERT_EQ(effect->GetParts().size(), 1u);
        const CParticleEffectTemplate& p = ParticleTemplate(*effect);
        EXPECT_EQ(p.TextureName, "data/textures/effects/rauch.tga");
        EXPECT_EQ(p.Loop, 1) << "it lasts as long as its cloud";
        EXPECT_GT(p.Emit, 0);
        // The mask counts warnings and errors together, so a value the reader refuses with either
        // fails the test even though the effect loads.
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0u) << log.All();
    }
}
