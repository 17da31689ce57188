/*
 * Checks the lookup of default graphics settings for a display card, from vendor map to vendor
 * file to device file. Most of the work happens in a scratch folder that is made the current
 * folder, because the lookup opens its files by relative path. A test writes the ini files, calls
 * Detect with made-up card identities, then reads the settings and the captured log. The later
 * tests run the same lookup on the shipped files, first for a list of card numbers and then for
 * the card of the running display.
 */
#include "engine/device/GfxConfig.h"

#include "core/Logger.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Text and level must both match on the same line, so an error logged with the right words but as
// information does not count.
bool Has(const LogCapture& log, const std::string& text, int level)
{
    for (const LogCapture::Line& line : log.Lines())
        if (line.text == text && line.level == level)
            return true;
    return false;
}

// Sets just the two numbers the lookup needs and a description. The test of the logged identity
// fills in further fields itself.
DisplayDeviceIdentity Identity(uint32_t vendor, uint32_t device)
{
    DisplayDeviceIdentity id;
    id.VendorId = vendor;
    id.DeviceId = device;
    id.Description = "test card";
    return id;
}

// A scratch game folder with data/gfxconfig/, made the current folder for the test.
class GfxConfigFiles : public ::testing::Test {
protected:
    // The order matters: the old folder is remembered before it is left, and root is made absolute
    // while relative paths still start from there. A relative root would point elsewhere after the
    // last line.
    void SetUp() override
    {
        previous = fs::current_path();
        root = fs::absolute(folder.Path());
        fs::create_directories(root / "data" / "gfxconfig");
        fs::current_path(root);
    }
    // Runs before the fixture's members are destroyed, so the process has already left the scratch
    // folder when that object goes away.
    void TearDown() override { fs::current_path(previous); }
    void Write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of the statement
        // and can be read at once. Binary mode keeps line ends exactly as the test wrote them; an
        // existing file is replaced.
        std::ofstream(root / "data" / "gfxconfig" / name, std::ios::binary) << text;
    }
    // vendor 8086 -> intel.ini (device 3E92 -> fast.ini, default slow.ini); default vendor -> other.ini
    void WriteStandardSet()
    {
        // Keys are the ids as eight upper-case hex digits, so vendor 0x8086 has to be written
        // 00008086.
        Write("vendormap.ini", "00008086=intel.ini\ndefault=other.ini\n");
        Write("intel.ini", "00003E92=fast.ini\ndefault=slow.ini\n");
        Write("other.ini", "default=slow.ini\n");
        Write("fast.ini", "DEFAULTSHADOW=3\nDEFAULTSCREENWIDTH=1280\n");
        Write("slow.ini", "DEFAULTSHADOW=1\n");
    }
    int Shadow() const
    {
        // GetInt leaves the value alone when the key is missing, so -99 coming back means there is
        // no such setting.
        int value = -99;
        config.GetInt("DEFAULTSHADOW", value);
        return value;
    }

    ScratchFolder folder{"gfxconfig"};
    fs::path previous, root;
    LogCapture log;
    CGfxConfig config;
};

TEST_F(GfxConfigFiles, LookupFollowsVendorAndDeviceWithDefaults)
{
    WriteStandardSet();
    struct Case {
        const char* name;
        uint32_t vendor, device;
        int shadow;
        const char* infoLine; // the fallback that must be logged, if any
    };
    // The unknown vendor still carries a device number that intel.ini lists. It gets 1 and not 3,
    // because the lookup goes through other.ini, which has nothing but a default.
    const Case cases[] = {
        {"known vendor and device", 0x8086, 0x3E92, 3, nullptr},
        {"known vendor, unknown device", 0x8086, 0x1234, 1, "GFXCONFIG: konnte Device 00001234 nicht finden\n"},
        {"unknown vendor", 0xABCD, 0x3E92, 1, "GFXCONFIG: konnte Vendor 0000ABCD nicht finden\n"},
        {"software renderer", 0xFFFFFFFF, 0xFFFFFFFF, 1, "GFXCONFIG: konnte Vendor FFFFFFFF nicht finden\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // The same config object serves all rows, so each Detect has to replace the settings and
        // ids of the row before.
        EXPECT_TRUE(config.Detect({Identity(c.vendor, c.device)}));
        EXPECT_EQ(Shadow(), c.shadow);
        EXPECT_EQ(config.GetVendorID(), c.vendor);
        EXPECT_EQ(config.GetDeviceID(), c.device);
        if (c.infoLine) {
            EXPECT_TRUE(Has(log, c.infoLine, LOG_INFO));
        }
        // Falling back to a default is normal operation and may be logged as information, but not
        // as an error.
        for (const LogCapture::Line& line : log.Lines())
            EXPECT_NE(line.level, LOG_ERROR) << line.text;
    }
}

TEST_F(GfxConfigFiles, IdentityOfTheFirstDeviceIsLogged)
{
    WriteStandardSet();
    DisplayDeviceIdentity first = Identity(0x8086, 0x3E92);
    first.SubSysId = 0x86941043;
    first.Revision = 2;
    // Four 16-bit parts, highest first: 22, 3, 6 and 1234. The log prints them as 22.03.06.1234,
    // padding the small ones to two digits.
    first.DriverVersion = 22ull << 48 | 3ull << 32 | 6ull << 16 | 1234;
    // The trailing eight bytes are logged as one run of sixteen digits, without the dash that the
    // usual GUID notation puts after the second byte.
    first.DeviceIdentifier = {0x01234567, 0x89AB, 0x5CDE, {0x8F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xA7}};
    ASSERT_TRUE(config.Detect({first, Identity(0x10DE, 0x2206)}));

    const std::vector<std::string> expected = {
        "GFXCONFIG: Found 2 Devices, Infos only from HostDevice\n",
        "GFXCONFIG: VendorID: 00008086\n",
        "GFXCONFIG: DeviceID: 00003E92\n",
        "GFXCONFIG: SubSysID: 86941043\n",
        "GFXCONFIG: Revision: 00000002\n",
        "GFXCONFIG: Driver: 22.03.06.1234\n",
        "GFXCONFIG: 01234567-89AB-5CDE-8F010203040506A7\n",
        "GFXCONFIG: WHQL Level: 00000000\n",
    };
    const std::vector<LogCapture::Line> lines = log.Lines();
    // Equal counts also show that a lookup which finds both vendor and device adds no line of its
    // own. The check has to stop the test on failure, since the loop indexes lines by the expected
    // size.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i]);
        EXPECT_EQ(lines[i].level, LOG_INFO);
    }
    EXPECT_EQ(config.GetDeviceCount(), 2);
    // The second card is absent from the log but its identity is still stored.
    EXPECT_EQ(config.GetDevice(1).Host.VendorId, 0x10DEu);
}

TEST_F(GfxConfigFiles, FailuresLeaveTheSettingsEmptyAndSayWhy)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;
        std::vector<const char*> errors;
    };
    // The expected texts are single-byte Latin-1, where \xF6 is an o with two dots. The literal is
    // split after it because the following f is a hex digit and would otherwise be read as part of
    // the escape.
    const Case cases[] = {
        {"no vendor map", {}, {"GFXCONFIG: konnte data/gfxconfig/vendormap.ini nicht \xF6" "ffnen\n",
                               "GFXCONGIG: Konnte noch nichtmal die DefaultVendor laden\n"}},
        {"vendor map without default", {{"vendormap.ini", "00001002=amd.ini\n"}},
         {"GFXCONGIG: Konnte noch nichtmal die DefaultVendor laden\n"}},
        {"vendor file missing", {{"vendormap.ini", "00008086=intel.ini\n"}},
         {"GFXCONFIG: konnte data/gfxconfig/intel.ini nicht \xF6" "ffnen\n",
          "GFXCONGIG: konnte noch nichtmal die DefaultDevice laden\n"}},
        {"vendor file without default", {{"vendormap.ini", "00008086=intel.ini\n"}, {"intel.ini", "00000001=a.ini\n"}},
         {"GFXCONGIG: konnte noch nichtmal die DefaultDevice laden\n"}},
        {"device file missing", {{"vendormap.ini", "00008086=intel.ini\n"}, {"intel.ini", "default=gone.ini\n"}},
         {"GFXCONFIG: konnte data/gfxconfig/gone.ini nicht \xF6" "ffnen\n"}},
        {"name leaving the folder", {{"vendormap.ini", "00008086=../../secret.ini\n"}},
         {"GFXCONFIG: ung\xFCltiger Dateiname ../../secret.ini\n",
          "GFXCONGIG: konnte noch nichtmal die DefaultDevice laden\n"}},
        {"absolute name", {{"vendormap.ini", "00008086=intel.ini\n"}, {"intel.ini", "default=/etc/passwd\n"}},
         {"GFXCONFIG: ung\xFCltiger Dateiname /etc/passwd\n"}},
    };
    Write("secret.ini", "DEFAULTSHADOW=7\n");
    // From data/gfxconfig, ../../secret.ini leads to this copy, and the first copy would match if
    // the folder part were merely cut off. Both exist, so the refusal has to come from checking
    // the name and not from a missing file.
    fs::copy_file(root / "data" / "gfxconfig" / "secret.ini", root / "secret.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These are the only files the rows write, and they have to go so that one row's map does
        // not serve the next. Removing a file that is not there is no error.
        for (const char* name : {"vendormap.ini", "intel.ini"})
            fs::remove(root / "data" / "gfxconfig" / name);
        for (const auto& [name, text] : c.files)
            Write(name, text);
        log.Clear();
        EXPECT_FALSE(config.Detect({Identity(0x8086, 0x3E92)}));
        EXPECT_TRUE(config.GetSettingsMap().empty());
        EXPECT_EQ(Shadow(), -99);
        for (const char* error : c.errors)
            EXPECT_TRUE(Has(log, error, LOG_ERROR)) << error;
    }
}

TEST_F(GfxConfigFiles, NoDeviceMeansNoLookupAndNoLog)
{
    WriteStandardSet();
    // A successful run first, so there are settings for the empty device list to clear.
    ASSERT_TRUE(config.Detect({Identity(0x8086, 0x3E92)}));
    log.Clear();
    EXPECT_FALSE(config.Detect({}));
    EXPECT_EQ(config.GetDeviceCount(), 0);
    EXPECT_TRUE(config.GetSettingsMap().empty()); // nothing left from the run before
    // With no device not even the line with the device count is written.
    EXPECT_EQ(log.Count(), 0u);

    // Forty identities are more than the limit; 32 are kept, and the log line gives the kept
    // number, not the one passed in.
    std::vector<DisplayDeviceIdentity> many(40, Identity(0x8086, 0x3E92));
    EXPECT_TRUE(config.Detect(many));
    EXPECT_EQ(config.GetDeviceCount(), CGfxConfig::MAX_DEVICES);
    EXPECT_TRUE(Has(log, "GFXCONFIG: Found 32 Devices, Infos only from HostDevice\n", LOG_INFO));
}

TEST_F(GfxConfigFiles, IniLinesSplitAtTheFirstEqualsWithoutTrimming)
{
    Write("test.ini", "A=1\r\n"
                      "=ignored\n"
                      "no equals sign\n"
                      "\n"
                      "B=x=y\n"
                      "DEFAULTSHADOW = 2\n"
                      "A=2\n"
                      "C=\n"
                      "lower=case\n"
                      "LAST=no newline");
    // The map already holds an entry, which shows that reading a file adds to the map instead of
    // replacing it.
    std::map<std::string, std::string> map = {{"KEPT", "yes"}};
    ASSERT_TRUE(config.ReadIniFile("data/gfxconfig/test.ini", map));
    // A is given twice and the later value wins. Blanks around the equals sign stay part of key
    // and value, and lines with an empty key or no equals sign leave no entry.
    const std::map<std::string, std::string> expected = {
        {"KEPT", "yes"}, {"A", "2"}, {"B", "x=y"}, {"DEFAULTSHADOW ", " 2"}, {"C", ""}, {"lower", "case"}, {"LAST", "no newline"},
    };
    EXPECT_EQ(map, expected);

    // A file that cannot be opened gives false and leaves the map as it was.
    EXPECT_FALSE(config.ReadIniFile("data/gfxconfig/none.ini", map));
    EXPECT_EQ(map, expected);
}

TEST_F(GfxConfigFiles, ValuesReadAsIntegersAndBooleans)
{
    Write("vendormap.ini", "default=v.ini\n");
    Write("v.ini", "default=d.ini\n");
    // A number may have blanks before it and ends at the first character that does not fit, so "
    // -7x" reads as -7. Values too large for an int stop at its limits.
    Write("d.ini", "INT=42\nNEG= -7x\nWORD=abc\nHUGE=99999999999\nTINY=-99999999999\n"
                   "DEFAULTSHADOW = 2\n"
                   "B_TRUE=TRUE\nB_LOWER=true\nB_BLANK=TRUE \nB_ONE=1\nB_ZERO=0\nB_EMPTY=\n");
    ASSERT_TRUE(config.Detect({Identity(1, 1)}));

    struct IntCase {
        const char* key;
        bool found;
        int value;
    };
    // A key with unreadable text still counts as found and gives 0, while a missing key leaves the
    // -99. DEFAULTSHADOW is missing here because it was stored with a trailing blank, and int
    // because keys are case-sensitive.
    const IntCase ints[] = {
        {"INT", true, 42},        {"NEG", true, -7},          {"WORD", true, 0},
        {"HUGE", true, INT_MAX},  {"TINY", true, INT_MIN},    {"DEFAULTSHADOW", false, -99},
        {"int", false, -99},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.key);
        int value = -99;
        EXPECT_EQ(config.GetInt(c.key, value), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }

    struct BoolCase {
        const char* key;
        bool found;
        bool value;
    };
    // Among these values only the exact text TRUE and the number 1 give true; lower case or a
    // trailing blank gives false.
    const BoolCase bools[] = {
        {"B_TRUE", true, true},  {"B_LOWER", true, false}, {"B_BLANK", true, false}, {"B_ONE", true, true},
        {"B_ZERO", true, false}, {"B_EMPTY", true, false}, {"B_MISSING", false, true},
    };
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.key);
        // Starting at true makes the false results prove that GetBool wrote them, and lets the
        // missing key show that it did not.
        bool value = true;
        EXPECT_EQ(config.GetBool(c.key, value), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
}

// The shipped files: every card we name, and every card we do not, ends in a complete set.
TEST(GfxConfigShippedData, EveryCardGetsAllTwelveDefaults)
{
    const fs::path previous = fs::current_path();
    // Detect opens data/gfxconfig relative to the current folder, so the shipped files are found
    // only from the source folder.
    fs::current_path(KORVANTH_SOURCE_DIR);
    struct Card {
        uint32_t vendor, device;
        int width;
    };
    const Card cards[] = {
        {0x8086, 0x3E92, 1024}, {0x8086, 0x56A0, 1280}, {0x8086, 0x7777, 1024}, {0x1002, 0x73BF, 1280},
        {0x1002, 0x0001, 1024}, {0x10DE, 0x2206, 1280}, {0x10DE, 0x0001, 1024}, {0xFFFFFFFF, 0xFFFFFFFF, 800},
        {0x15AD, 0x0405, 1024}, {0x1234, 0x1111, 1024},
    };
    for (const Card& card : cards) {
        SCOPED_TRACE(testing::Message() << std::hex << card.vendor << ":" << card.device);
        // A new object for each card, so a key missing from one set cannot be covered by the card
        // before.
        CGfxConfig config;
        ASSERT_TRUE(config.Detect({Identity(card.vendor, card.device)}));
        // Eleven keys are read as integers here; the compressed textures key below is a boolean
        // and makes the twelfth.
        for (const char* key : {"DEFAULTHARDWARECURSOR", "DEFAULTCAMMAXDISTANCE", "DEFAULTSHADOW", "DEFAULTPARTICLE",
                                "DEFAULTSCREENWIDTH", "DEFAULTSCREENHEIGHT", "DEFAULTBITDEPTH", "DEFAULTTERRAIN",
                                "DEFAULTOBJECT", "DEFAULTOCCLUSION", "DEFAULTSKIPFRAMES"}) {
            int value = -1;
            EXPECT_TRUE(config.GetInt(key, value)) << key;
            EXPECT_GE(value, 0) << key;
        }
        bool compressed = false;
        EXPECT_TRUE(config.GetBool("DEFAULTCOMPRESSEDTEXTURES", compressed));
        int width = 0;
        config.GetInt("DEFAULTSCREENWIDTH", width);
        EXPECT_EQ(width, card.width);
        // With the twelve keys found above, an equal count rules out extra or misspelt keys in the
        // file.
        EXPECT_EQ(config.GetSettingsMap().size(), 12u);
    }

    // Every file a map names exists, and names are lower case like all loose data files.
    CGfxConfig reader;
    std::map<std::string, std::string> vendors;
    ASSERT_TRUE(reader.ReadIniFile("data/gfxconfig/vendormap.ini", vendors));
    for (const auto& [key, vendorFile] : vendors) {
        // Has to be empty for each vendor file, because reading adds to the map: a default left
        // from the previous vendor would hide a missing one.
        std::map<std::string, std::string> devices;
        EXPECT_TRUE(reader.ReadIniFile("data/gfxconfig/" + vendorFile, devices)) << vendorFile;
        EXPECT_TRUE(devices.count("default")) << vendorFile;
        for (const auto& [device, deviceFile] : devices) {
            EXPECT_TRUE(fs::exists("data/gfxconfig/" + deviceFile)) << deviceFile;
            // The name must equal its own last path part, so a map entry cannot contain a folder.
            EXPECT_EQ(deviceFile, fs::path(deviceFile).filename().string());
        }
    }
    for (const auto& entry : fs::directory_iterator("data/gfxconfig")) {
        const std::string name = entry.path().filename().string();
        for (char c : name)
            EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
    }
    fs::current_path(previous);
}

// Runs against the real display (Xvfb in CI) and the shipped files.
KORVANTH_GL_SUITE(GfxConfigLive);
TEST(GfxConfigLive, DetectsTheRunningCard)
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        GTEST_SKIP() << "no display";
    // Without a session bus (Xvfb) libdbus leaks what SDL's video start-up asks of it; the
    // display queries need no bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const fs::path previous = fs::current_path();
    fs::current_path(KORVANTH_SOURCE_DIR);
    CGfxConfig config;
    // Without arguments Detect takes the cards from the running display instead of from a list.
    EXPECT_TRUE(config.Detect());
    EXPECT_GE(config.GetDeviceCount(), 1);
    int width = 0;
    EXPECT_TRUE(config.GetInt("DEFAULTSCREENWIDTH", width));
    // The card in use is not known in advance, so the test asks for a usable width rather than a
    // particular one.
    EXPECT_GT(width, 0);
    fs::current_path(previous);
}

}  // namespace
