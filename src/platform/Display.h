#pragma once
// Display adapters of the machine: the full-screen modes each one offers and who made the
// graphics hardware, so that the game can pick a refresh rate and per-card default settings.
//
// The queries (Query*, ReadPciCards) talk to SDL, OpenGL and sysfs; everything they hand back
// is built by the plain functions below them, which need no display and are what tests check.
// Query* open SDL's video subsystem for the duration of the call only, so they may be used
// before or after the game window exists.
#include <cstdint>
#include <string>
#include <vector>

// Mode formats carry the Direct3D 8 numbers that the settings and the graphics device use.
enum EDisplayFormat : uint32_t {
    DISPLAYFMT_UNKNOWN = 0,
    DISPLAYFMT_R8G8B8 = 20,
    DISPLAYFMT_A8R8G8B8 = 21,
    DISPLAYFMT_X8R8G8B8 = 22,
    DISPLAYFMT_R5G6B5 = 23,
    DISPLAYFMT_X1R5G5B5 = 24,
    DISPLAYFMT_A1R5G5B5 = 25,
};

// One full-screen mode. A refresh rate of 0 means the system did not say.
struct DisplayMode {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t RefreshRate = 0;
    uint32_t Format = DISPLAYFMT_UNKNOWN;
    bool operator==(const DisplayMode&) const = default;
};

// A mode as SDL reports it, before it becomes a DisplayMode.
struct RawDisplayMode {
    int Width = 0;
    int Height = 0;
    int RefreshRate = 0;
    int BitsPerPixel = 0;
    uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0, AlphaMask = 0;
};

struct DisplayGuid {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
    bool operator==(const DisplayGuid&) const = default;
};

// Vendor and device id of a software rasteriser (llvmpipe, softpipe): what Mesa itself
// reports for renderers without PCI hardware.
constexpr uint32_t SOFTWARE_RENDERER_ID = 0xFFFFFFFFu;

// Identity of one graphics device, in the shape the graphics configuration logs and looks up.
struct DisplayDeviceIdentity {
    std::string Driver;        // kernel driver ("i915", "amdgpu") or the GL vendor
    std::string Description;   // GL renderer string, or the driver when there is no GL
    uint64_t DriverVersion = 0; // four 16-bit parts, most significant first
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
    uint32_t SubSysId = 0;     // subsystem device << 16 | subsystem vendor
    uint32_t Revision = 0;
    DisplayGuid DeviceIdentifier; // stable for one driver and chip pair
    uint32_t WHQLLevel = 0;    // no certification scheme here: always 0
};

// What the GL context says about itself.
struct GlIdentity {
    std::string Vendor;
    std::string Renderer;
    std::string Version;
};

// One DRM card from sysfs.
struct PciCard {
    int Number = 0; // N of /sys/class/drm/cardN
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
    uint32_t SubVendorId = 0;
    uint32_t SubDeviceId = 0;
    uint32_t Revision = 0;
    std::string Driver;
};

class CDisplay {
public:
    static constexpr size_t MAX_IDENTITIES = 32;

    // Modes of every display, one list per display in SDL's order. False when no display
    // can be opened (nothing is appended then). A mode that cannot be read is all zeros.
    static bool QueryAdapterModes(std::vector<std::vector<DisplayMode>>& adapters);

    // Identities of the graphics devices, the one that renders first. False when no display
    // can be opened; true with an empty list when one opens but nothing can be identified.
    static bool QueryDeviceIdentities(std::vector<DisplayDeviceIdentity>& identities);

    // GL strings from a hidden window and a short-lived context. Needs an open display.
    static bool QueryGlIdentity(GlIdentity& identity);

    // Cards below drmRoot (normally /sys/class/drm), sorted by number; cards whose vendor or
    // device file is missing or unreadable are left out.
    static std::vector<PciCard> ReadPciCards(const std::string& drmRoot);

    // --- plain functions behind the queries ---

    // A sysfs id file: "0x8086\n". False for anything else, the value untouched.
    static bool ParseSysfsHex(const std::string& text, uint32_t& value);
    // Format from SDL's bit count and masks; DISPLAYFMT_UNKNOWN for formats the game has no use for.
    static uint32_t FormatFromMasks(int bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
    // The mode list of one display. The GL back end presents any back-buffer format on any
    // desktop depth, so every 32- or 24-bit mode is offered as X8R8G8B8 and as R5G6B5, the two
    // formats the game asks for. Duplicates are dropped; the order of the first sight is kept.
    static std::vector<DisplayMode> BuildModeList(const std::vector<RawDisplayMode>& raw);
    // Driver version from GL_VERSION: the version after "Mesa ", else the last word that starts
    // with a digit ("4.6.0 NVIDIA 535.104.05" gives 535.104.5.0). Parts above 65535 are cut to it.
    static uint64_t ParseDriverVersion(const std::string& glVersion);
    // The PCI vendor a GL implementation speaks for; SOFTWARE_RENDERER_ID for software
    // rasterisers; 0 when the strings name no vendor we know.
    static uint32_t VendorFromGl(const GlIdentity& gl);
    // The same id, driver and version always give the same identifier.
    static DisplayGuid MakeDeviceGuid(const DisplayDeviceIdentity& identity);
    // Records from what GL and sysfs said; gl may be null. The device GL renders on comes
    // first, the other cards after it in card order; at most MAX_IDENTITIES.
    static std::vector<DisplayDeviceIdentity> BuildIdentities(const GlIdentity* gl, const std::vector<PciCard>& cards);
};
