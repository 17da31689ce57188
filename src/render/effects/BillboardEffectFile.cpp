// The BILLBOARDEFFECT block of a .pef file and its BILLBOARDLAYER blocks: reading and writing.
#include "core/Logger.h"
#include "engine/maths/MathsUtil.h"
#include "render/effects/BillboardEffect.h"

#include <cstdio>

namespace {
// Write turns stored rotation values back into the file's degrees with this; ParseLayer goes the
// other way with kDegToRad.
constexpr double kRadToDeg = 57.2957763671875;

// Shared by ParseLayer and Write and indexed by EBillboardCurve, so the order here must match the
// enum.
const char* const kCurveKeywords[CURVE_COUNT] = {"XSCALE_MIN_MAX", "YSCALE_MIN_MAX", "XMOVE_MIN_MAX", "YMOVE_MIN_MAX",
                                                 "ROTATION_MIN_MAX", "FADING_MIN_MAX", "MOVEUD_MIN_MAX"};

void AppendLine(std::string& out, const char* text) { out += text; }

// Unused arguments are ignored by formats with fewer placeholders. Text beyond 159 characters is
// cut off.
std::string Format(const char* format, double a, double b = 0.0, double c = 0.0)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}
} // namespace

// Reads up to the layer's closing brace and returns true there; false means the lines ran out
// first. Keywords that do not appear leave the template's defaults in place.
bool CBillboardEffect::ParseLayer(CBillboardLayerTemplate& layer, const PefLineSource& nextLine)
{
    std::string line;
    while (nextLine(line)) {
        if (pef::Has(line, "}"))
            return true;
        if (pef::Has(line, "NAME")) {
            layer.Name = pef::Quoted(line);
        } else if (pef::Has(line, "NUMTEX")) {
            int32_t n = 0;
            pef::ReadInts(line, &n, 1);
            // A count out of range is read as 0, so no texture lines are consumed here and the
            // main loop goes on with them.
            if (n < 0 || n > BILLBOARD_MAX_TEXTURES) {
                Logger().Warning("Effekt: NUMTEX %d liegt nicht in 0..%d, ohne Texturen gelesen\n", n, BILLBOARD_MAX_TEXTURES);
                n = 0;
            }
            layer.SetTextureCount(n);
            // The slot comes from the line's place, not from the number after TEXTURE. A line
            // without the keyword still uses up its slot, which stays without a texture.
            for (int32_t i = 0; i < n && nextLine(line); ++i)
                if (pef::Has(line, "TEXTURE"))
                    layer.SetTexture(i, pef::Quoted(line));
            // line now holds the last texture line read, which must not run through the keyword
            // tests below.
            continue;
        } else if (pef::Has(line, "DIRECTIONAL")) {
            pef::ReadInts(line, &layer.Directional, 1);
            // The floats are read from the same line as the flag, so slot 0 only takes up the
            // flag: "DIRECTIONAL 1 0.5 0.25" gives XAngle 0.5 and ZAngle 0.25. Slots that stay
            // unfilled keep the present angles.
            float angles[3] = {0.0f, layer.XAngle, layer.ZAngle};
            pef::ReadFloats(line, angles, 3);
            layer.XAngle = angles[1];
            layer.ZAngle = angles[2];
        } else if (pef::Has(line, "LOOP")) {
            pef::ReadInts(line, &layer.Loop, 1);
        } else if (pef::Has(line, "BLENDALPHA")) {
            pef::ReadInts(line, &layer.BlendAlpha, 1);
        } else if (pef::Has(line, "OFFSET")) {
            pef::ReadFloats(line, &layer.Offset.x, 3);
        } else if (pef::Has(line, "START")) {
            pef::ReadFloats(line, &layer.Start, 1);
        }
        // Starts a second chain of tests, so a line that matched above, other than NUMTEX, is
        // tested here as well.
        if (pef::Has(line, "DURATION"))
            pef::ReadFloats(line, &layer.Duration, 1);
        if (pef::Has(line, "PAUSE")) {
            pef::ReadFloats(line, &layer.Pause, 1);
        } else if (pef::Has(line, "COLOR")) {
            pef::ReadFloats(line, layer.Colour, 3);
        } else if (pef::Has(line, "ROTOFF")) {
            pef::ReadInts(line, &layer.RotOff, 1);
        } else if (pef::Has(line, "SIZE")) {
            // Fills HalfWidth and HalfHeight in one go, which relies on their being declared next
            // to each other in this order. It replaces the size taken from texture 0.
            pef::ReadInts(line, &layer.HalfWidth, 2);
        } else {
            for (int32_t c = 0; c < CURVE_COUNT; ++c) {
                if (!pef::Has(line, kCurveKeywords[c]))
                    continue;
                EffectCurve& curve = layer.Curves[c];
                // Min and Max come from the keyword's line, the points from the line after it.
                // Rotation points are stored in radians while Min and Max stay in degrees, which
                // Write has to allow for.
                pef::ReadFloats(line, &curve.Min, 2);
                std::string points;
                if (nextLine(points))
                    curve.ReadPoints(points, c == CURVE_ROTATION ? kDegToRad : 1.0f);
                break;
            }
        }
    }
    return false;
}

bool CBillboardEffect::Parse(const PefLineSource& nextLine)
{
    CBillboardEffectTemplate& t = Tmpl();
    std::string line;
    while (nextLine(line)) {
        if (pef::Has(line, "}"))
            break;
        if (pef::Has(line, "NAME")) {
            t.m_Name = pef::Quoted(line);
        } else if (pef::Has(line, "POSITION")) {
            pef::ReadFloats(line, &t.Position.x, 3);
        } else if (pef::Has(line, "BILLBOARDLAYER")) {
            // The layer joins the template before it is read, so one cut short by the end of the
            // file is kept with what was read.
            t.Layers.push_back(std::make_unique<CBillboardLayerTemplate>(&t));
            if (!ParseLayer(*t.Layers.back(), nextLine))
                break;
        }
    }
    // Layers copy sizes and rates when built, so this has to wait until the whole block is read.
    // It also runs after an early end, and the result is true either way.
    BuildLayers();
    return true;
}

bool CBillboardEffect::Write(std::string& out) const
{
    const CBillboardEffectTemplate& t = Tmpl();
    out += "\n\tBILLBOARDEFFECT\n\t{\n";
    out += "\t\tNAME \"" + t.m_Name + "\"\n";
    out += Format("\t\tPOSITION %f %f %f\n", t.Position.x, t.Position.y, t.Position.z);
    for (const auto& layer : t.Layers) {
        out += "\n\t\tBILLBOARDLAYER\n\t\t{\n";
        out += "\t\t\tNAME \"" + layer->Name + "\"\n";
        // The count must precede the names, and SIZE must follow both, because reading NUMTEX and
        // texture 0 sets the size anew.
        out += "\t\t\tNUMTEX " + std::to_string(layer->TextureNames.size()) + "\n";
        for (size_t i = 0; i < layer->TextureNames.size(); ++i)
            out += "\t\t\tTEXTURE" + std::to_string(i) + " \"" + layer->TextureNames[i] + "\"\n";
        out += "\t\t\tDIRECTIONAL " + std::to_string(layer->Directional) + Format(" %f %f\n", layer->XAngle, layer->ZAngle);
        out += "\t\t\tLOOP " + std::to_string(layer->Loop) + "\n";
        out += "\t\t\tBLENDALPHA " + std::to_string(layer->BlendAlpha) + "\n";
        out += Format("\t\t\tOFFSET %f %f %f\n", layer->Offset.x, layer->Offset.y, layer->Offset.z);
        out += Format("\t\t\tSTART %f\n", layer->Start);
        out += Format("\t\t\tDURATION %f\n", layer->Duration);
        out += Format("\t\t\tPAUSE %f\n", layer->Pause);
        out += Format("\t\t\tCOLOR %f %f %f\n", layer->Colour[0], layer->Colour[1], layer->Colour[2]);
        out += "\t\t\tROTOFF " + std::to_string(layer->RotOff) + "\n";
        out += "\t\t\tSIZE " + std::to_string(layer->HalfWidth) + " " + std::to_string(layer->HalfHeight) + "\n";
        for (int32_t c = 0; c < CURVE_COUNT; ++c) {
            const EffectCurve& curve = layer->Curves[c];
            out += std::string("\t\t\t") + kCurveKeywords[c] + Format(" %f %f\n", curve.Min, curve.Max);
            out += "\t\t\t";
            // Points are written as steps of 1/64 of the range. For a range of 0..2 a step is
            // 0.03125, so the value 1 becomes 32. For a rotation range of -360..360 a step is
            // 11.25, so a quarter turn, 90 degrees, becomes 40. An empty range writes 0 instead of
            // dividing by zero.
            const double unit = (double(curve.Max) - double(curve.Min)) / 64.0;
            for (float v : curve.Values) {
                double x = v;
                if (c == CURVE_ROTATION)
                    x *= kRadToDeg;
                out += Format("%f ", unit != 0.0 ? (x - curve.Min) / unit : 0.0);
            }
            out += "\n";
        }
        AppendLine(out, "\t\t}\n");
    }
    out += "\t}\n";
    return true;
}
