/*
 * Feeds fixed inputs to the static functions of CDisplay and compares what comes out: sysfs text,
 * colour masks, raw display modes, GL strings and PCI card records. Those tests are mostly tables
 * of cases and need neither a display nor a graphics card. A fixture writes a small sysfs-like
 * tree into a scratch folder so that the card reader can run on real files and links. The last
 * test puts the full queries to the running display and skips itself when the environment names
 * none.
 */
#include "platform/Display.h"
#include "support/ScratchFolder.h"
#include "support/TestLabels.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(DisplaySysfsIds, OnlyHexWithPrefixIsAccepted)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    // The prefix is required, at least one digit must follow, and the value has to fit 32 bits, so
    // the nine digits of 0x123456789 are refused. White space may follow the number but not come
    // before it.
    const Case cases[] = {
        {"0x8086\n", true, 0x8086},   {"0x10de", true, 0x10DE},       {"0xffffffff\n", true, 0xFFFFFFFF},
        {"0x00c1\n  ", true, 0xC1},   {"8086\n", false, 0},           {"0x\n", false, 0},
        {"0x1g00\n", false, 0},       {"0x123456789\n", false, 0},    {"", false, 0},
        {" 0x8086\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A marker that is no case's value: a refused text must leave the caller's variable as it
        // was, so 0xDEAD has to survive.
        uint32_t value = 0xDEAD;
        EXPECT_EQ(CDisplay::ParseSysfsHex(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 0xDEADu) << c.text;
    }
}

TEST(DisplayModes, FormatsFollowBitsAndMasks)
{
    struct Case {
        int bits;
        uint32_t r, g, b, a;
        uint32_t format;
    };
    // Bit depth alone does not settle the format. At 16 bits a green mask of 0x7E0 has six bits
    // and means R5G6B5, while 0x3E0 has five and means a 1-5-5-5 format; the alpha mask then
    // chooses between the X and A forms.
    const Case cases[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, 0, DISPLAYFMT_X8R8G8B8},
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, DISPLAYFMT_A8R8G8B8},
        {24, 0xFF0000, 0xFF00, 0xFF, 0, DISPLAYFMT_R8G8B8},
        {16, 0xF800, 0x7E0, 0x1F, 0, DISPLAYFMT_R5G6B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0, DISPLAYFMT_X1R5G5B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0x8000, DISPLAYFMT_A1R5G5B5},
        {32, 0xFF, 0xFF00, 0xFF0000, 0, DISPLAYFMT_UNKNOWN}, // BGR order
        {8, 0, 0, 0, 0, DISPLAYFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, red mask " << std::hex << c.r);
        EXPECT_EQ(CDisplay::FormatFromMasks(c.bits, c.r, c.g, c.b, c.a), c.format) << c.bits << " " << std::hex << c.r;
    }
}

TEST(DisplayModes, EachModeOfferedInBothBackBufferFormatsWithoutDuplicates)
{
    // xrgb and argb differ in the alpha mask alone, so as offered modes they are the same size and
    // rate and must not appear twice.
    const RawDisplayMode xrgb = {1024, 768, 60, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    const RawDisplayMode argb = {1024, 768, 60, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    const RawDisplayMode rgb565 = {800, 600, 75, 16, 0xF800, 0x7E0, 0x1F, 0};
    const RawDisplayMode bgr = {640, 480, 60, 32, 0xFF, 0xFF00, 0xFF0000, 0};
    const RawDisplayMode unreadable = {};
    const RawDisplayMode negative = {-1, 768, 60, 32, 0xFF0000, 0xFF00, 0xFF, 0};

    const std::vector<DisplayMode> modes = CDisplay::BuildModeList({xrgb, argb, rgb565, bgr, unreadable, negative, unreadable});
    // Seven raw modes come to five. xrgb and argb share one pair, and rgb565 gets a pair too
    // although it is itself 16 bits deep. No entry has the size of bgr or negative, and the two
    // empty records leave one zero mode of unknown format.
    const std::vector<DisplayMode> expected = {
        {1024, 768, 60, DISPLAYFMT_X8R8G8B8},
        {1024, 768, 60, DISPLAYFMT_R5G6B5},
        {800, 600, 75, DISPLAYFMT_X8R8G8B8},
        {800, 600, 75, DISPLAYFMT_R5G6B5},
        {0, 0, 0, DISPLAYFMT_UNKNOWN},
    };
    EXPECT_EQ(modes, expected);
}

TEST(DisplayIdentity, DriverVersionComesFromTheDriverNotTheGlVersion)
{
    struct Case {
        const char* version;
        uint64_t expected;
    };
    // Packs four parts of 16 bits each, the most significant first, so that versions compare as
    // plain numbers. The parameters are 64 bits wide because a shift by 48 would be undefined on a
    // 32-bit type.
    auto v = [](uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return a << 48 | b << 32 | c << 16 | d; };
    // The GL version in front is passed over and the driver's own number is taken: at most four
    // parts, ending at a suffix such as "-1ubuntu3.1". A part too big for its 16 bits is held at
    // 65535; a plain shift of 99999 would keep only 34463. Text without a driver number gives 0.
    const Case cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", v(22, 3, 6, 0)},
        {"4.6 (Compatibility Profile) Mesa 23.2.1-1ubuntu3.1~22.04.2", v(23, 2, 1, 0)},
        {"4.6.0 NVIDIA 535.104.05", v(535, 104, 5, 0)},
        {"3.1.0.12 7.8.9.10.11", v(7, 8, 9, 10)},
        {"2.1 Mesa 99999.1", v(65535, 1, 0, 0)},
        {"OpenGL ES", 0},
        {"", 0},
        {"Mesa ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(CDisplay::ParseDriverVersion(c.version), c.expected) << c.version;
    }
}

TEST(DisplayIdentity, VendorFromGlStrings)
{
    struct Case {
        GlIdentity gl;
        uint32_t vendor;
    };
    // The vendor string is not enough: "VMware, Inc." stands beside both llvmpipe, a software
    // renderer, and SVGA3D, which is not. Nor may "LLVM" in the renderer string decide it, since
    // the SVGA3D and Radeon rows contain it as well.
    const Case cases[] = {
        {{"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", ""}, SOFTWARE_RENDERER_ID},
        {{"VMware, Inc.", "llvmpipe (LLVM 11.0.1, 256 bits)", ""}, SOFTWARE_RENDERER_ID},
        {{"Mesa/X.org", "softpipe", ""}, SOFTWARE_RENDERER_ID},
        {{"VMware, Inc.", "SVGA3D; build: RELEASE; LLVM;", ""}, 0x15AD},
        {{"Intel", "Mesa Intel(R) UHD Graphics 630 (CFL GT2)", ""}, 0x8086},
        {{"X.Org", "AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49)", ""}, 0x1002},
        {{"NVIDIA Corporation", "NVIDIA GeForce RTX 3080/PCIe/SSE2", ""}, 0x10DE},
        {{"nouveau", "NV134", ""}, 0x10DE},
        {{"Red Hat", "virgl", ""}, 0x1AF4},
        {{"Someone", "Something", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gl.Vendor << " / " << c.gl.Renderer);
        EXPECT_EQ(CDisplay::VendorFromGl(c.gl), c.vendor) << c.gl.Vendor << " / " << c.gl.Renderer;
    }
}

TEST(DisplayIdentity, GuidIsStablePerDeviceAndDriver)
{
    DisplayDeviceIdentity a;
    a.VendorId = 0x8086;
    a.DeviceId = 0x3E92;
    a.Description = "Mesa Intel(R) UHD Graphics 630";
    // Major version 22 in the top 16 bits, the same packing that ParseDriverVersion returns.
    a.DriverVersion = 22ull << 48;
    DisplayDeviceIdentity b = a;
    EXPECT_EQ(CDisplay::MakeDeviceGuid(a), CDisplay::MakeDeviceGuid(b));
    b.DeviceId = 0x3E91;
    EXPECT_NE(CDisplay::MakeDeviceGuid(a), CDisplay::MakeDeviceGuid(b));
    // Copying a again puts DeviceId back, so the driver version is the one difference left to
    // change the GUID.
    b = a;
    b.DriverVersion = 23ull << 48;
    EXPECT_NE(CDisplay::MakeDeviceGuid(a), CDisplay::MakeDeviceGuid(b));
}

namespace {

// The subsystem ids and the revision are the same for every card made here; the SubSysId and
// Revision checks further down rely on these values.
PciCard Card(int number, uint32_t vendor, uint32_t device, const char* driver)
{
    PciCard card;
    card.Number = number;
    card.VendorId = vendor;
    card.DeviceId = device;
    card.SubVendorId = 0x1043;
    card.SubDeviceId = 0x8694;
    card.Revision = 2;
    card.Driver = driver;
    return card;
}

} // namespace

TEST(DisplayIdentity, RenderingDeviceComesFirst)
{
    const PciCard intel = Card(0, 0x8086, 0x3E92, "i915");
    const PciCard nvidia = Card(1, 0x10DE, 0x2206, "nvidia");
    const GlIdentity nvidiaGl = {"NVIDIA Corporation", "NVIDIA GeForce RTX 3080/PCIe/SSE2", "4.6.0 NVIDIA 535.104.05"};
    const GlIdentity softGl = {"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 22.3.6"};
    const GlIdentity oddGl = {"Someone", "Something", "1.0"};
    const GlIdentity amdGl = {"AMD", "AMD Radeon RX 6800", "4.6 Mesa 23.0.0"};

    struct Case {
        const char* name;
        // Null stands for a run in which GL gave no identity.
        const GlIdentity* gl;
        std::vector<PciCard> cards;
        std::vector<std::pair<uint32_t, uint32_t>> ids; // vendor, device of each record
        // Null where no record is expected; the check on ids[0] must then be left out, as the list
        // is empty.
        const char* firstDescription;
    };
    // The device GL renders on leads the list, even when it is the second card. A software
    // renderer gets a record of its own, with its marker as both vendor and device. An unknown GL
    // vendor borrows the first card's ids but keeps its renderer string, while a known vendor
    // without a matching card gets device 0. Without GL the driver name serves as the description.
    const Case cases[] = {
        {"GL on the second card", &nvidiaGl, {intel, nvidia}, {{0x10DE, 0x2206}, {0x8086, 0x3E92}}, "NVIDIA GeForce RTX 3080/PCIe/SSE2"},
        {"software renderer beside a card", &softGl, {intel}, {{SOFTWARE_RENDERER_ID, SOFTWARE_RENDERER_ID}, {0x8086, 0x3E92}}, "llvmpipe (LLVM 15.0.6, 256 bits)"},
        {"unknown GL vendor takes the first card", &oddGl, {intel, nvidia}, {{0x8086, 0x3E92}, {0x10DE, 0x2206}}, "Something"},
        {"known vendor without its card", &amdGl, {intel}, {{0x1002, 0}, {0x8086, 0x3E92}}, "AMD Radeon RX 6800"},
        {"no GL", nullptr, {intel, nvidia}, {{0x8086, 0x3E92}, {0x10DE, 0x2206}}, "i915"},
        {"nothing at all", nullptr, {}, {}, nullptr},
        {"unknown GL vendor and no card", &oddGl, {}, {{0, 0}}, "Something"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DisplayDeviceIdentity> ids = CDisplay::BuildIdentities(c.gl, c.cards);
        // Has to stop the test on a mismatch, because the loop indexes c.ids by the size of ids.
        ASSERT_EQ(ids.size(), c.ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(ids[i].VendorId, c.ids[i].first) << i;
            EXPECT_EQ(ids[i].DeviceId, c.ids[i].second) << i;
            // The GUID is worked out again from the finished record, so it must have been made
            // from the final ids and driver version.
            EXPECT_EQ(ids[i].DeviceIdentifier, CDisplay::MakeDeviceGuid(ids[i])) << i;
            EXPECT_EQ(ids[i].WHQLLevel, 0u);
        }
        if (c.firstDescription) {
            EXPECT_EQ(ids[0].Description, c.firstDescription);
        }
    }

    const std::vector<DisplayDeviceIdentity> ids = CDisplay::BuildIdentities(&nvidiaGl, {intel, nvidia});
    // The subsystem device fills the high half and the subsystem vendor the low half: 0x8694 << 16
    // | 0x1043.
    EXPECT_EQ(ids[0].SubSysId, 0x86941043u);
    EXPECT_EQ(ids[0].Revision, 2u);
    EXPECT_EQ(ids[0].Driver, "nvidia");
    // "535.104.05" fills three of the four 16-bit parts with 535, 104 and 5; the lowest stays 0.
    EXPECT_EQ(ids[0].DriverVersion, 535ull << 48 | 104ull << 32 | 5ull << 16);
    EXPECT_EQ(ids[1].DriverVersion, 0u); // GL speaks for one device only
}

TEST(DisplayIdentity, AtMostThirtyTwoRecords)
{
    // Forty cards and the software renderer's record make 41 candidates, nine more than fit.
    std::vector<PciCard> cards;
    for (int i = 0; i < 40; ++i)
        cards.push_back(Card(i, 0x1000 + i, i, "drv"));
    const GlIdentity gl = {"Mesa", "llvmpipe", "Mesa 22.3.6"};
    const auto ids = CDisplay::BuildIdentities(&gl, cards);
    ASSERT_EQ(ids.size(), CDisplay::MAX_IDENTITIES);
    EXPECT_EQ(ids[0].VendorId, SOFTWARE_RENDERER_ID);
    // Record 0 belongs to the renderer, which shifts the cards by one: index 31 holds card 30, and
    // cards 31 to 39 are dropped. The fixed index needs MAX_IDENTITIES to be at least 32.
    EXPECT_EQ(ids[31].VendorId, 0x1000u + 30);
}

// Builds a folder laid out like the kernel's drm class: one entry per card or output, each with a
// "device" folder of small id files and a "driver" link.
class DisplaySysfsTree : public ::testing::Test {
protected:
    void Write(const fs::path& path, const std::string& text)
    {
        // An ofstream does not create missing folders. The stream below is a temporary, so the
        // file is flushed and closed by the end of the statement, before the reader can open it.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // An empty vendor or device leaves that file out, and a null driver leaves the link out, so a
    // broken card can be set up without extra helpers.
    void AddCard(const std::string& name, const std::string& vendor, const std::string& device, const char* driver)
    {
        const fs::path dev = root / name / "device";
        fs::create_directories(dev);
        if (!vendor.empty())
            Write(dev / "vendor", vendor);
        if (!device.empty())
            Write(dev / "device", device);
        Write(dev / "subsystem_vendor", "0x1043\n");
        Write(dev / "subsystem_device", "0x8694\n");
        Write(dev / "revision", "0x02\n");
        if (driver) {
            fs::create_directories(root / "drivers" / driver);
            // The driver's name is written in no file; it is the last part of the link's target.
            // The target is absolute, since a relative one would be looked up from the link's own
            // folder.
            fs::create_directory_symlink(root / "drivers" / driver, dev / "driver");
        }
    }
    // Must stay declared before root, which is initialised from it; members are initialised in the
    // order of their declaration.
    ScratchFolder scratch{"drm"};
    const fs::path root = scratch.Absolute();
};

TEST_F(DisplaySysfsTree, CardsInNumberOrderOutputsAndBrokenCardsLeftOut)
{
    // card10 is made before card2, and it also sorts first as text, so the expected order comes
    // out only if the numbers are compared as numbers.
    AddCard("card10", "0x1002\n", "0x73bf\n", "amdgpu");
    AddCard("card2", "0x8086\n", "0x3e92\n", "i915");
    AddCard("card0-HDMI-A-1", "0x10de\n", "0x2206\n", nullptr); // an output, not a card
    AddCard("renderD128", "0x10de\n", "0x2206\n", nullptr);
    AddCard("card3", "", "0x2206\n", nullptr);                    // vendor missing
    AddCard("card4", "garbage\n", "0x2206\n", nullptr);
    AddCard("card5", "0x10de\n", "0x2206\n", nullptr);            // no driver bound

    const std::vector<PciCard> cards = CDisplay::ReadPciCards(root.string());
    // Seven entries leave cards 2, 5 and 10. Two names are not of the form card plus number, and
    // two cards have no readable vendor.
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].Number, 2);
    EXPECT_EQ(cards[0].VendorId, 0x8086u);
    EXPECT_EQ(cards[0].DeviceId, 0x3E92u);
    EXPECT_EQ(cards[0].SubVendorId, 0x1043u);
    EXPECT_EQ(cards[0].SubDeviceId, 0x8694u);
    EXPECT_EQ(cards[0].Revision, 2u);
    EXPECT_EQ(cards[0].Driver, "i915");
    EXPECT_EQ(cards[1].Number, 5);
    // A card without a driver link stays in the list, with an empty driver name.
    EXPECT_EQ(cards[1].Driver, "");
    EXPECT_EQ(cards[2].Number, 10);
    EXPECT_EQ(cards[2].Driver, "amdgpu");

    // A folder that does not exist gives an empty list; an exception here would fail the test.
    EXPECT_TRUE(CDisplay::ReadPciCards((root / "missing").string()).empty());
}

// Runs against the real display (Xvfb in CI). Without one SDL falls back to a driver
// that has no modes, so there is nothing to check.
KORVANTH_GL_SUITE(DisplayLive);
TEST(DisplayLive, ModesAndIdentityOfTheRunningDisplay)
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display, the same as one that is not set. The
    // pointer is tested first because getenv returns null for an unset name.
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        GTEST_SKIP() << "no display";
    // Without a session bus (Xvfb) libdbus leaks what SDL's video start-up asks of it; the
    // display queries need no bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    std::vector<std::vector<DisplayMode>> adapters;
    ASSERT_TRUE(CDisplay::QueryAdapterModes(adapters));
    ASSERT_FALSE(adapters.empty());
    ASSERT_FALSE(adapters[0].empty());
    // Looks for a mode with a real size, since the list may also hold a zero mode of unknown
    // format, which proves nothing about the display.
    bool sawDesktopMode = false;
    for (const DisplayMode& mode : adapters[0])
        if (mode.Width > 0 && mode.Height > 0 && mode.Format == DISPLAYFMT_X8R8G8B8)
            sawDesktopMode = true;
    EXPECT_TRUE(sawDesktopMode);

    std::vector<DisplayDeviceIdentity> ids;
    ASSERT_TRUE(CDisplay::QueryDeviceIdentities(ids));
    ASSERT_FALSE(ids.empty());
    EXPECT_FALSE(ids[0].Description.empty()); // the GL renderer
    // Record 0 is the one GL describes, so its version comes from the running driver's GL string
    // and a zero would mean that the string was not understood.
    EXPECT_NE(ids[0].DriverVersion, 0u);
}
