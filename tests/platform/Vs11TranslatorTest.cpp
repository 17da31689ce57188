// vs.1.1 to ARB vertex program translation: instruction forms, refusal of what cannot be
// translated, and a translated program drawing on the OpenGL back end.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/GraphicsDevice.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Vs11Translator.h"
#include "platform/Window.h"
#include "support/TestLabels.h"

namespace {

// Feeds vs.1.1 source to TranslateVs11 and looks for the expected ARB lines in the result, then
// lets a translated program draw into a small window and reads the pixels back. Translate wraps a
// fragment with the version line and a write to oPos, because sources lacking either are refused.
// It reports a failed translation with the translator's message but still returns the program, so
// the caller's own checks run too. The refusal cases call TranslateVs11 directly, as they need
// sources that Translate would complete.
std::string Translate(const std::string& body, const std::map<uint32_t, uint32_t>& inputs = {})
{
    std::string program, error;
    EXPECT_TRUE(TranslateVs11("vs.1.1\n" + body + "\nmov oPos, v0\n", inputs, program, error)) << error;
    return program;
}

}  // namespace

TEST(Vs11Translator, InstructionForms)
{
    // The rows pin down rules that are easy to lose. A scalar source without a swizzle reads w, so
    // rcp from r1 uses R1.w, and a short swizzle repeats its last letter, so v0.xy becomes xyyy.
    // Matrix instructions unroll into one dot product per written component, counting the constant
    // up: c[a0.x + 16] goes on to 17 and 18. Constants set by def become named parameters such as
    // D20 instead of entries of c.
    struct Case {
        const char* source;
        // Lines that must appear somewhere in the program. Their order and whatever stands between
        // them are left open, but the closing semicolon fixes where the operands end.
        std::vector<const char*> expected;
    } cases[] = {
        {"mov r0, v1", {"MOV R0, V1;", "ATTRIB V1 = vertex.attrib[1];"}},
        {"add r1.xy, -r0, c5.x  ; comment", {"ADD R1.xy, -R0, c[5].x;"}},
        {"mad oD0.xyz, c3, r5.x, c2", {"MAD result.color.primary.xyz, c[3], R5.x, c[2];"}},
        {"mul r0, v0.xy, c[7]", {"MUL R0, V0.xyyy, c[7];"}},
        {"rcp r0.x, r1", {"RCP R0.x, R1.w;"}},
        {"rsq r0.w, r1.y", {"RSQ R0.w, R1.y;"}},
        {"exp r0, r1.z\nexpp r0, r1.z\nlog r0, r1.x\nlogp r0, r1.x", {"EX2 R0, R1.z;", "EXP R0, R1.z;", "LG2 R0, R1.x;", "LOG R0, R1.x;"}},
        {"min r0, r1, r2\nmax r0, r1, r2\nslt r0, r1, r2\nsge r0, r1, r2", {"MIN R0, R1, R2;", "SGE R0, R1, R2;"}},
        {"lit r0, r1\ndst r0, r1, r2\nfrc r0, r1\ndp3 r0.x, r1, r2\ndp4 r0.y, r1, r2", {"LIT R0, R1;", "DST R0, R1, R2;", "FRC R0, R1;", "DP3 R0.x, R1, R2;", "DP4 R0.y, R1, R2;"}},
        {"mov a0.x, r1.y\nmov r0, c[a0.x + 16]\nmov r0, c[ 2 + a0.x ]", {"ARL A0.x, R1.y;", "MOV R0, c[A0.x + 16];", "MOV R0, c[A0.x + 2];", "ADDRESS A0;"}},
        {"m4x3 r0.xyz, v0, c[a0.x + 16]", {"DP4 R0.x, V0, c[A0.x + 16];", "DP4 R0.y, V0, c[A0.x + 17];", "DP4 R0.z, V0, c[A0.x + 18];"}},
        {"m4x4 r1, r0, c4", {"DP4 R1.x, R0, c[4];", "DP4 R1.w, R0, c[7];"}},
        {"m3x4 r1, r0, c4\nm3x2 r2.xy, r0, c8", {"DP3 R1.w, R0, c[7];", "DP3 R2.y, R0, c[9];"}},
        {"m3x3 r0.xz, r0, c12", {"DP3 MT.x, R0, c[12];", "DP3 MT.z, R0, c[14];", "MOV R0.xz, MT;"}},
        {"def c20, 1.0, 0.5, -2, 0\nmul r0, v0, c20", {"PARAM D20 = {1, 0.5, -2, 0};", "MUL R0, V0, D20;"}},
        {"mov oT3.xy, v4\nmov oFog.x, r0.z\nmov oPts.x, r0.x\nmov oD1, r0", {"MOV result.texcoord[3].xy, V4;", "MOV result.fogcoord.x, R0.z;", "MOV result.pointsize.x, R0.x;", "MOV result.color.secondary, R0;"}},
    };
    // In the m3x3 row the target r0 is also the source. Writing R0.x at once would spoil the input
    // of the z row, so the rows are collected in MT and moved at the end. Its mask xz leaves out
    // y, and with it c13.
    for (const Case& c : cases) {
        const std::string program = Translate(c.source);
        for (const char* line : c.expected)
            EXPECT_NE(program.find(line), std::string::npos) << c.source << "\n--- wanted: " << line << "\n" << program;
    }
}

TEST(Vs11Translator, ColourInputsAreReadInRedGreenBlueOrder)
{
    // A D3DCOLOR lies in memory as blue, green, red, alpha, so the attribute's x holds blue.
    // Swapping x and z with .zyxw restores the order shaders expect, which takes a MOV into V2.
    // The float input v3 needs no swap and stays a plain ATTRIB alias.
    const std::string program = Translate("mov oD0, v2\nmov r0, v3", {{2, D3DVSDT_D3DCOLOR}, {3, D3DVSDT_FLOAT3}});
    EXPECT_NE(program.find("MOV V2, vertex.attrib[2].zyxw;"), std::string::npos) << program;
    EXPECT_NE(program.find("ATTRIB V3 = vertex.attrib[3];"), std::string::npos) << program;
    // The position goes out through the pixel-centre offset.
    EXPECT_NE(program.find("MAD result.position.xy, OPOS.w, c[96], OPOS;"), std::string::npos) << program;
    // "END\n" has four characters, so finding its last occurrence at size minus 4 means that
    // nothing follows it.
    EXPECT_EQ(program.rfind("END\n"), program.size() - 4);
}

TEST(Vs11Translator, RefusedSources)
{
    // Each source breaks one rule. Apart from the row about the missing position, they all write
    // oPos, so that rule cannot be the reason for their refusal. Register limits are tried one
    // past the last valid number: r12, c96 and v16. For relative addressing, 64 is one more than
    // the largest offset ARB programs allow.
    const char* cases[] = {
        "mov oPos, v0",                              // no version line
        "vs.2.0\nmov oPos, v0",                      // other version
        "vs.1.1\nmov r0, v0",                        // no position written
        "vs.1.1\nfoo r0, v0\nmov oPos, v0",          // unknown instruction
        "vs.1.1\nmov r12, v0\nmov oPos, v0",         // temporaries r0..r11
        "vs.1.1\nmov r0, c96\nmov oPos, v0",         // constants c0..c95
        "vs.1.1\nmov r0, c[a0.x + 64]\nmov oPos, v0", // relative offset beyond the program's range
        "vs.1.1\nmov r0.yx, v0\nmov oPos, v0",       // mask out of order
        "vs.1.1\nmov r0, v0.xq\nmov oPos, v0",       // bad swizzle
        "vs.1.1\nmov r0, v16\nmov oPos, v0",         // inputs v0..v15
        "vs.1.1\nadd r0, v0\nmov oPos, v0",          // operand count
        "vs.1.1\nadd a0.x, v0, v1\nmov oPos, v0",    // a0 only through mov
        "vs.1.1\nm4x4 r0, v0, r1\nmov oPos, v0",     // matrix not in constants
        "vs.1.1\ndef c1, 1, 2, x, 4\nmov oPos, v0",  // bad literal
        "vs.1.1\nmov oX, v0\nmov oPos, v0",          // unknown output
    };
    for (const char* source : cases) {
        // Fresh strings for each source, so a message left by an earlier refusal cannot pass for
        // this one. A refusal must give a reason and leave no half-written program behind.
        std::string program, error;
        EXPECT_FALSE(TranslateVs11(source, {}, program, error)) << source;
        EXPECT_FALSE(error.empty()) << source;
        EXPECT_TRUE(program.empty());
    }
}

// A translated program draws on the OpenGL back end: the colour input arrives in the
// right byte order and relative constant addressing reaches the right register.
KORVANTH_GL_SUITE(Vs11TranslatorOpenGL);
TEST(Vs11TranslatorOpenGL, ProgramDrawsWithColourInputsAndRelativeConstants)
{
    // A failure while setting up must not open a dialog that waits for a click and holds up the
    // run.
    SetMessageBoxesSuppressed(true);
    CPlatformWindow window;
    if (!window.Create("Korvanth", 64, 64, false))
        GTEST_SKIP() << "no display";
    std::unique_ptr<IGfxSystem> system = CreateOpenGLGraphicsSystem();
    GfxPresentParameters params;
    params.BackBufferWidth = 64;
    params.BackBufferHeight = 64;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.hDeviceWindow = &window;
    IGfxDevice* device = nullptr;
    ASSERT_EQ(system->CreateDevice(0, D3DDEVTYPE_HAL, &window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device), D3D_OK);

    // The registers follow each other in the stream in the same order as the members of Vertex
    // below: 12 bytes of position, 4 of colour and 4 of index, 20 in all. Changing one without the
    // other makes the shader read the wrong bytes.
    const uint32_t declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                                    D3DVSD_REG(2, D3DVSDT_FLOAT1), D3DVSD_END()};
    const char* code =
        "vs.1.1\n"
        "mov a0.x, v2.x\n"
        "mov r0, v0\n"
        "add r0.xy, r0, c[a0.x + 3]\n"  // v2 = 2: c5 moves the triangle
        "mov oPos, r0\n"
        "mov oD0, v1\n";
    uint32_t shader = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration, code, 0, &shader), D3D_OK);
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float index;
    };
    // A triangle in clip space covering the left half; c5 moves it right by 1.
    const Vertex v[3] = {{-1, -1, 0.5f, 0xFF2040C0u, 2}, {-1, 1, 0.5f, 0xFF2040C0u, 2}, {0, 1, 0.5f, 0xFF2040C0u, 2}};
    const float shift[4] = {1, 0, 0, 0};
    // The shader loads a0 with v2 = 2 and reads c[a0.x + 3], so the shift has to be in register 5.
    ASSERT_EQ(device->SetVertexShaderConstant(5, shift, 1), D3D_OK);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    // Culling is off so that the winding of the triangle does not matter, and depth testing is off
    // because the Clear below resets the colour target alone.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex)), D3D_OK);
    device->EndScene();
    std::vector<uint32_t> argb;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(device->ReadBackBuffer(argb, w, h));
    ASSERT_EQ(w, 64u);
    // Pixel (40, 20) is about (0.27, 0.36) in clip space. The shifted hypotenuse runs from (0, -1)
    // to (1, 1) and is at about -0.47 there, so the pixel lies inside the triangle.
    const uint32_t inside = argb[size_t(20) * w + 40] & 0xFFFFFFu;   // right half, upper left of the hypotenuse
    // Pixel (10, 32) is inside the triangle as given but outside after the shift. If the constant
    // were not applied, it would be painted.
    const uint32_t outside = argb[size_t(32) * w + 10] & 0xFFFFFFu;  // left half stays clear
    // Red 0x20 and blue 0xC0 are far apart, so swapped channels fail clearly, while the tolerance
    // of 2 allows for rounding on the way through the back end.
    EXPECT_NEAR(int((inside >> 16) & 0xFF), 0x20, 2) << std::hex << inside;
    EXPECT_NEAR(int((inside >> 8) & 0xFF), 0x40, 2) << std::hex << inside;
    EXPECT_NEAR(int(inside & 0xFF), 0xC0, 2) << std::hex << inside;
    EXPECT_EQ(outside, 0u);
    // The shader goes before its device, and the device before the window it draws into.
    device->DeleteVertexShader(shader);
    device->Release();
    window.Destroy();
}
