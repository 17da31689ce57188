/*
 * Asks SDL, OpenGL and sysfs which displays and graphics cards the machine has and turns the
 * answers into mode lists and device records. QueryAdapterModes passes the raw modes of a display
 * through BuildModeList. QueryDeviceIdentities takes the GL strings from a hidden window and the
 * cards from /sys/class/drm and merges them in BuildIdentities. Both hold a VideoSession while
 * they run, because the SDL calls below need the video subsystem. Nothing is remembered between
 * calls.
 */
#include "platform/Display.h"

#include "core/Logger.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// SDL's video subsystem is reference-counted; each query holds it only while it runs.
class VideoSession {
public:
    VideoSession() : m_Open(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
    {
        if (!m_Open)
            Logger().Warning("DISPLAY: keine Anzeige (%s)\n", SDL_GetError());
    }
    // Gives back only a reference this object really took; an extra quit would take one away from
    // another user of SDL, such as the game window.
    ~VideoSession()
    {
        if (m_Open)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // A copy would release the same reference twice.
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
    bool IsOpen() const { return m_Open; }

private:
    bool m_Open;
};

std::string Lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Sysfs id files are a few bytes; anything longer is not one.
bool ReadSmallFile(const std::filesystem::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    char buffer[64];
    in.read(buffer, sizeof buffer);
    std::streamsize got = in.gcount();
    // A full buffer may mean that the file goes on, so 63 bytes is the most that is accepted.
    if (got <= 0 || got == static_cast<std::streamsize>(sizeof buffer))
        return false;
    text.assign(buffer, static_cast<size_t>(got));
    return true;
}

bool ReadHexFile(const std::filesystem::path& path, uint32_t& value)
{
    std::string text;
    return ReadSmallFile(path, text) && CDisplay::ParseSysfsHex(text, value);
}

// One FNV-1a step per byte: xor it in, then multiply, wrapping at 64 bits. The hash is passed by
// reference so that calls can be chained over several fields.
void HashBytes(uint64_t& hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001B3ull;
    }
}

// Splits the value by shifts, lowest byte first, so the hash does not depend on the host's byte
// order.
void HashU32(uint64_t& hash, uint32_t value)
{
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 24)};
    HashBytes(hash, bytes, 4);
}

using GetStringFn = const GLubyte*(APIENTRY*)(GLenum);

// glGetString returns null on an error, and a std::string must not be built from null, so that
// case becomes an empty text.
const char* GlString(GetStringFn getString, GLenum name)
{
    const GLubyte* text = getString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

// Trims white space at the end, then wants 0x and one to eight hex digits: "0x8086\n" is cut to
// six characters and gives 32902.
bool CDisplay::ParseSysfsHex(const std::string& text, uint32_t& value)
{
    size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    // With end at 3 or more, the prefix and one digit are there to be read; more than eight digits
    // would not fit 32 bits.
    if (end < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || end - 2 > 8)
        return false;
    // Collected apart from value, so that a bad digit halfway through leaves the caller's value
    // alone.
    uint32_t result = 0;
    for (size_t i = 2; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c))
            return false;
        uint32_t digit = std::isdigit(c) ? c - '0' : (std::tolower(c) - 'a' + 10);
        result = (result << 4) | digit;
    }
    value = result;
    return true;
}

// The bit count and all four masks must match, so a layout with red and blue swapped comes out as
// unknown. The last two table entries differ only in the 0x8000 alpha bit.
uint32_t CDisplay::FormatFromMasks(int bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    struct Entry {
        int bits;
        uint32_t r, g, b, a;
        uint32_t format;
    };
    static const Entry table[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, DISPLAYFMT_A8R8G8B8},
        {32, 0xFF0000, 0xFF00, 0xFF, 0, DISPLAYFMT_X8R8G8B8},
        {24, 0xFF0000, 0xFF00, 0xFF, 0, DISPLAYFMT_R8G8B8},
        {16, 0xF800, 0x7E0, 0x1F, 0, DISPLAYFMT_R5G6B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0, DISPLAYFMT_X1R5G5B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0x8000, DISPLAYFMT_A1R5G5B5},
    };
    for (const Entry& e : table)
        if (e.bits == bitsPerPixel && e.r == red && e.g == green && e.b == blue && e.a == alpha)
            return e.format;
    return DISPLAYFMT_UNKNOWN;
}

std::vector<DisplayMode> CDisplay::BuildModeList(const std::vector<RawDisplayMode>& raw)
{
    std::vector<DisplayMode> modes;
    // Equality covers size, rate and format. One size and rate reported in both a 32-bit and a
    // 16-bit layout therefore yields two entries, not four.
    auto add = [&modes](const DisplayMode& mode) {
        if (std::find(modes.begin(), modes.end(), mode) == modes.end())
            modes.push_back(mode);
    };
    for (const RawDisplayMode& r : raw) {
        // QueryAdapterModes leaves these zeros when SDL fails on a mode. The test must come before
        // the size check, which would drop the entry.
        if (r.Width == 0 && r.Height == 0 && r.BitsPerPixel == 0) {
            add(DisplayMode{}); // a mode the system could not describe
            continue;
        }
        if (r.Width <= 0 || r.Height <= 0 || r.RefreshRate < 0)
            continue;
        // The source format only decides whether the mode counts; the two formats added below do
        // not depend on it.
        if (FormatFromMasks(r.BitsPerPixel, r.RedMask, r.GreenMask, r.BlueMask, r.AlphaMask) == DISPLAYFMT_UNKNOWN)
            continue;
        const uint32_t w = static_cast<uint32_t>(r.Width), h = static_cast<uint32_t>(r.Height);
        const uint32_t hz = static_cast<uint32_t>(r.RefreshRate);
        add(DisplayMode{w, h, hz, DISPLAYFMT_X8R8G8B8});
        add(DisplayMode{w, h, hz, DISPLAYFMT_R5G6B5});
    }
    return modes;
}

uint64_t CDisplay::ParseDriverVersion(const std::string& glVersion)
{
    size_t start = std::string::npos;
    size_t mesa = glVersion.find("Mesa ");
    if (mesa != std::string::npos) {
        start = mesa + 5;
    } else {
        // There is no break, so a later word that starts with a digit replaces an earlier one.
        for (size_t i = 0; i < glVersion.size(); ++i) {
            bool wordStart = i == 0 || std::isspace(static_cast<unsigned char>(glVersion[i - 1]));
            if (wordStart && std::isdigit(static_cast<unsigned char>(glVersion[i])))
                start = i;
        }
    }
    // Catches a text without a number, one that ends right after "Mesa " and one like "Mesa git";
    // the version is then 0.
    if (start == std::string::npos || start >= glVersion.size() || !std::isdigit(static_cast<unsigned char>(glVersion[start])))
        return 0;

    uint64_t parts[4] = {};
    size_t pos = start;
    for (int part = 0; part < 4; ++part) {
        uint32_t value = 0;
        bool any = false;
        while (pos < glVersion.size() && std::isdigit(static_cast<unsigned char>(glVersion[pos]))) {
            // Cutting after each digit keeps value at 65535 or below, so the multiplication cannot
            // overflow and the part fits its 16 bits.
            value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(glVersion[pos] - '0'), 0xFFFF);
            any = true;
            ++pos;
        }
        if (!any)
            break;
        parts[part] = value;
        if (pos >= glVersion.size() || glVersion[pos] != '.')
            break;
        ++pos;
    }
    return parts[0] << 48 | parts[1] << 32 | parts[2] << 16 | parts[3];
}

uint32_t CDisplay::VendorFromGl(const GlIdentity& gl)
{
    const std::string renderer = Lower(gl.Renderer);
    const std::string both = Lower(gl.Vendor) + " " + renderer;

    // Tried before the vendor table and only against the renderer, so a software rasteriser is not
    // taken for hardware when its vendor string contains one of the names below.
    static const char* const software[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"};
    for (const char* name : software)
        if (renderer.find(name) != std::string::npos)
            return SOFTWARE_RENDERER_ID;

    struct Entry {
        const char* text;
        uint32_t vendor;
    };
    // The first entry found anywhere in the vendor and renderer text wins, so the order counts
    // when two names occur. Short entries are risky: a bare "ati" would also be found in
    // "corporation".
    static const Entry vendors[] = {
        {"intel", 0x8086},  {"nvidia", 0x10DE},  {"nouveau", 0x10DE},   {"advanced micro devices", 0x1002},
        {"amd", 0x1002},    {"ati technologies", 0x1002}, {"radeon", 0x1002}, {"vmware", 0x15AD},
        {"virgl", 0x1AF4},  {"qualcomm", 0x5143}, {"adreno", 0x5143},
    };
    for (const Entry& e : vendors)
        if (both.find(e.text) != std::string::npos)
            return e.vendor;
    return 0;
}

// Runs the same hash twice from different seeds to fill 16 bytes. Changing the field order, the
// widths or the seeds would give known devices new identifiers.
DisplayGuid CDisplay::MakeDeviceGuid(const DisplayDeviceIdentity& identity)
{
    auto hash = [&identity](uint64_t seed) {
        uint64_t h = seed;
        HashU32(h, identity.VendorId);
        HashU32(h, identity.DeviceId);
        HashU32(h, identity.SubSysId);
        HashU32(h, identity.Revision);
        HashU32(h, static_cast<uint32_t>(identity.DriverVersion >> 32));
        HashU32(h, static_cast<uint32_t>(identity.DriverVersion));
        // The extra byte is the terminating NUL, which separates the texts: driver "ab" with
        // description "c" feeds other bytes than "a" with "bc".
        HashBytes(h, identity.Driver.data(), identity.Driver.size() + 1);
        HashBytes(h, identity.Description.data(), identity.Description.size() + 1);
        return h;
    };
    const uint64_t a = hash(0xCBF29CE484222325ull);
    const uint64_t b = hash(0x84222325CBF29CE4ull);

    DisplayGuid guid;
    guid.Data1 = static_cast<uint32_t>(a >> 32);
    guid.Data2 = static_cast<uint16_t>(a >> 16);
    // The low 12 bits of the hash stay and the top nibble, the version, becomes 5: 0x1ABC turns
    // into 0x5ABC.
    guid.Data3 = static_cast<uint16_t>((a & 0x0FFF) | 0x5000); // name-based, as such identifiers are
    // Most significant byte first: i = 0 takes bits 56 to 63 of b, i = 7 the lowest eight.
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(b >> (56 - 8 * i));
    // Sets the top two bits to 10, the variant mark of standard UUIDs: 0xFF becomes 0xBF.
    guid.Data4[0] = static_cast<uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
    return guid;
}

std::vector<DisplayDeviceIdentity> CDisplay::BuildIdentities(const GlIdentity* gl, const std::vector<PciCard>& cards)
{
    auto fromCard = [](const PciCard& card) {
        DisplayDeviceIdentity id;
        id.Driver = card.Driver;
        id.Description = card.Driver;
        id.VendorId = card.VendorId;
        id.DeviceId = card.DeviceId;
        // The mask keeps the vendor out of the device half: device 0x1234 with vendor 0x8086 gives
        // 0x12348086.
        id.SubSysId = card.SubDeviceId << 16 | (card.SubVendorId & 0xFFFF);
        id.Revision = card.Revision;
        return id;
    };

    std::vector<DisplayDeviceIdentity> identities;
    std::vector<bool> used(cards.size(), false);
    if (gl) {
        const uint32_t vendor = VendorFromGl(*gl);
        DisplayDeviceIdentity first;
        if (vendor == SOFTWARE_RENDERER_ID) {
            // No card is marked as used here, so real cards still follow the software renderer in
            // the list.
            first.VendorId = first.DeviceId = SOFTWARE_RENDERER_ID;
        } else {
            // The card GL renders on: the first of its vendor, or the only guess there is.
            size_t match = cards.size();
            for (size_t i = 0; i < cards.size() && match == cards.size(); ++i)
                if (vendor != 0 && cards[i].VendorId == vendor)
                    match = i;
            // Only an unrecognised vendor falls back to the first card; a known vendor without a
            // card is not paired with another maker's.
            if (match == cards.size() && vendor == 0 && !cards.empty())
                match = 0;
            if (match < cards.size()) {
                first = fromCard(cards[match]);
                used[match] = true;
            } else {
                first.VendorId = vendor; // device unknown: the vendor's default applies
            }
        }
        // Reached with an empty Driver for software renderers, for unmatched vendors and for cards
        // whose driver link could not be read.
        if (first.Driver.empty())
            first.Driver = gl->Vendor;
        // Replaces the kernel driver name that fromCard put here.
        first.Description = gl->Renderer;
        first.DriverVersion = ParseDriverVersion(gl->Version);
        identities.push_back(first);
    }
    for (size_t i = 0; i < cards.size(); ++i)
        if (!used[i])
            identities.push_back(fromCard(cards[i]));

    // Cuts from the end, so the device GL renders on stays in the list.
    if (identities.size() > MAX_IDENTITIES)
        identities.resize(MAX_IDENTITIES);
    // Has to come last: the hash covers Driver, Description and DriverVersion, which are still
    // being changed for the first entry above.
    for (DisplayDeviceIdentity& id : identities)
        id.DeviceIdentifier = MakeDeviceGuid(id);
    return identities;
}

std::vector<PciCard> CDisplay::ReadPciCards(const std::string& drmRoot)
{
    namespace fs = std::filesystem;
    std::vector<PciCard> cards;
    std::error_code ec;
    // The overload with an error code does not throw, so a machine without this directory simply
    // yields an empty list.
    fs::directory_iterator it(drmRoot, ec);
    if (ec)
        return cards;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        // "card0" is a card; "card0-HDMI-A-1" is one of its outputs.
        if (name.size() < 5 || name.size() > 9 || name.compare(0, 4, "card") != 0)
            continue;
        if (!std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const fs::path device = it->path() / "device";
        PciCard card;
        // The length check let at most five digits through, so the number cannot overflow.
        for (size_t i = 4; i < name.size(); ++i)
            card.Number = card.Number * 10 + (name[i] - '0');
        if (!ReadHexFile(device / "vendor", card.VendorId) || !ReadHexFile(device / "device", card.DeviceId))
            continue;
        // These three are optional: a failed read leaves the value at 0 and the card stays in the
        // list.
        ReadHexFile(device / "subsystem_vendor", card.SubVendorId);
        ReadHexFile(device / "subsystem_device", card.SubDeviceId);
        ReadHexFile(device / "revision", card.Revision);
        // The link points to the kernel driver's directory, whose last component is the driver's
        // name.
        fs::path driver = fs::read_symlink(device / "driver", ec);
        if (!ec)
            card.Driver = driver.filename().string();
        ec.clear();
        cards.push_back(card);
    }
    // Directory order is unspecified and BuildIdentities takes the first match, so sorting makes
    // its choice repeatable. Comparing numbers puts card2 before card10.
    std::sort(cards.begin(), cards.end(), [](const PciCard& a, const PciCard& b) { return a.Number < b.Number; });
    return cards;
}

bool CDisplay::QueryGlIdentity(GlIdentity& identity)
{
    // Whoever owns a context on this thread gets it back afterwards.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();

    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        Logger().Warning("DISPLAY: kein Fenster f\xFCr OpenGL (%s)\n", SDL_GetError());
        return false;
    }
    bool ok = false;
    // SDL makes the new context current at once. That is why glGetString can be used right away
    // and why the previous context has to be restored below.
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context) {
        auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
        if (getString) {
            identity.Vendor = GlString(getString, GL_VENDOR);
            identity.Renderer = GlString(getString, GL_RENDERER);
            identity.Version = GlString(getString, GL_VERSION);
            ok = true;
        }
        SDL_GL_DeleteContext(context);
    } else {
        Logger().Warning("DISPLAY: kein OpenGL-Kontext (%s)\n", SDL_GetError());
    }
    SDL_DestroyWindow(window);
    if (previousContext)
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    return ok;
}

bool CDisplay::QueryAdapterModes(std::vector<std::vector<DisplayMode>>& adapters)
{
    VideoSession session;
    if (!session.IsOpen())
        return false;
    const int displays = SDL_GetNumVideoDisplays();
    if (displays < 0)
        return false;
    for (int d = 0; d < displays; ++d) {
        std::vector<RawDisplayMode> raw;
        // An error gives a negative count and skips the loop. The display still gets an empty
        // list, so positions in adapters keep matching SDL's display indexes.
        const int count = SDL_GetNumDisplayModes(d);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode{};
            // Width, Height and BitsPerPixel stay 0 unless both SDL calls succeed, which
            // BuildModeList recognises as an unreadable mode.
            RawDisplayMode r;
            if (SDL_GetDisplayMode(d, i, &mode) == 0) {
                int bits = 0;
                if (SDL_PixelFormatEnumToMasks(mode.format, &bits, &r.RedMask, &r.GreenMask, &r.BlueMask, &r.AlphaMask)) {
                    // Storage size, not colour bits: RGB888 is a 32-bit format with 24 bits of colour.
                    r.BitsPerPixel = SDL_BYTESPERPIXEL(mode.format) * 8;
                    r.Width = mode.w;
                    r.Height = mode.h;
                    r.RefreshRate = mode.refresh_rate;
                }
            }
            raw.push_back(r);
        }
        adapters.push_back(BuildModeList(raw));
    }
    return true;
}

bool CDisplay::QueryDeviceIdentities(std::vector<DisplayDeviceIdentity>& identities)
{
    VideoSession session;
    if (!session.IsOpen())
        return false;
    GlIdentity gl;
    // Failing here is not fatal: with a null pointer BuildIdentities lists the sysfs cards alone.
    const bool haveGl = QueryGlIdentity(gl);
    identities = BuildIdentities(haveGl ? &gl : nullptr, ReadPciCards("/sys/class/drm"));
    return true;
}
