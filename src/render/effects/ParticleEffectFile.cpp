// The PARTICLEEFFECT block of a .pef file: reading (keywords found anywhere in a line, tested
// in a fixed order, the first one contained decides) and writing in the writer layout.
#include "core/Logger.h"
#include "render/effects/ParticleEffect.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Declared separately to carry the attribute, which lets the compiler check the arguments against
// the format string.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One call formats into a fixed buffer and vsnprintf cuts off what does not fit, so the text of a
// single call has to stay below 512 characters.
void Append(std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
}

// A key line holds the time first and then the N values, so COLOR1 0.5 255 128 0 sets time 0.5 and
// the colour 255, 128, 0. The array is preloaded with the present key, so that numbers ReadFloats
// leaves alone keep their old value.
template <int N>
void ReadKey(const std::string& line, EffectKeySet<N>& keys, int k)
{
    float values[1 + N];
    values[0] = keys.Time[k];
    for (int c = 0; c < N; ++c)
        values[1 + c] = keys.Value[k][c];
    pef::ReadFloats(line, values, 1 + N);
    keys.Time[k] = values[0];
    for (int c = 0; c < N; ++c)
        keys.Value[k][c] = values[1 + c];
    // The steps need all four keys, so they are computed once the last one is in. This expects the
    // keys of a set in rising order.
    if (k == 3)
        keys.ComputeSteps();
}

// Which key line of a set the line is, -1 for none ("SIZE" is not taken by "SIZEX0").
int KeyIndex(const std::string& line, const char* prefix)
{
    char keyword[16];
    for (int k = 0; k < 4; ++k) {
        std::snprintf(keyword, sizeof keyword, "%s%d", prefix, k);
        if (pef::Has(line, keyword))
            return k;
    }
    return -1;
}

} // namespace

// Reads up to the closing brace or the end of the source and returns true either way. Lines
// without a known keyword are passed over, and settings that do not appear keep their present
// value, apart from width and height.
bool CParticleEffect::Parse(const PefLineSource& nextLine)
{
    CParticleEffectTemplate& t = Tmpl();
    bool widthRead = false, heightRead = false;
    std::string line;
    while (nextLine(line)) {
        if (pef::Has(line, "}"))
            break;
        int k = -1;
        if (pef::Has(line, "BLENDALPHA")) {
            pef::ReadInts(line, &t.BlendAlpha, 1);
        } else if (pef::Has(line, "NAME")) {
            t.m_Name = pef::Quoted(line);
        } else if (pef::Has(line, "TEXTURE")) {
            t.SetTexture(pef::Quoted(line));
        } else if (pef::Has(line, "LOOP")) {
            pef::ReadInts(line, &t.Loop, 1);
        } else if (pef::Has(line, "START")) {
            pef::ReadFloats(line, &t.Start, 1);
        } else if (pef::Has(line, "DURATION")) {
            pef::ReadFloats(line, &t.Duration, 1);
        } else if (pef::Has(line, "BURST")) {
            pef::ReadInts(line, &t.Burst, 1);
        } else if (pef::Has(line, "BDELAY")) {
            pef::ReadFloats(line, &t.BurstDelay, 1);
        } else if (pef::Has(line, "POS")) {
            pef::ReadFloats(line, &t.Pos.x, 3);
        } else if (pef::Has(line, "EMIT")) {
            // Read into a local first, so that a negative count is logged and stored as 0.
            int32_t emit = t.Emit;
            pef::ReadInts(line, &emit, 1);
            if (emit < 0) {
                Logger().Warning("Effekt: EMIT %d ist negativ, 0 genommen\n", emit);
                emit = 0;
            }
            t.Emit = emit;
        } else if (pef::Has(line, "SPREAD")) {
            pef::ReadFloats(line, &t.Spread, 1);
        } else if (pef::Has(line, "GRAVITY")) {
            pef::ReadFloats(line, &t.Gravity.x, 3);
        } else if (pef::Has(line, "YAW")) {
            pef::ReadFloats(line, &t.Yaw, 1);
        } else if (pef::Has(line, "YVAR")) {
            pef::ReadFloats(line, &t.YawVar, 1);
        } else if (pef::Has(line, "PITCH")) {
            pef::ReadFloats(line, &t.Pitch, 1);
        } else if (pef::Has(line, "PVAR")) {
            pef::ReadFloats(line, &t.PitchVar, 1);
        } else if (pef::Has(line, "SPEED")) {
            pef::ReadFloats(line, &t.Speed, 1);
        } else if (pef::Has(line, "ACCEL")) {
            pef::ReadFloats(line, &t.Accel, 1);
        } else if (pef::Has(line, "ATTRACT")) {
            pef::ReadFloats(line, &t.Attract, 1);
        } else if (pef::Has(line, "AAXIS")) {
            pef::ReadInts(line, t.AttractAxis, 3);
        } else if ((k = KeyIndex(line, "COLOR")) >= 0) {
            ReadKey(line, t.Colour, k);
        } else if ((k = KeyIndex(line, "ALPHA")) >= 0) {
            ReadKey(line, t.Alpha, k);
        } else if ((k = KeyIndex(line, "SIZE")) >= 0) {
            ReadKey(line, t.Size, k);
        } else if ((k = KeyIndex(line, "SIZEX")) >= 0) {
            ReadKey(line, t.Width, k);
            // Only the fourth key counts as having read the set, since that is when its steps are
            // computed. A set that breaks off earlier is replaced by the default below.
            widthRead = widthRead || k == 3;
        } else if ((k = KeyIndex(line, "SIZEY")) >= 0) {
            ReadKey(line, t.Height, k);
            heightRead = heightRead || k == 3;
        } else if (pef::Has(line, "SPIN")) {
            pef::ReadFloats(line, &t.Spin, 1);
            // Uses the life known so far. Write puts SPIN before LIFE, so the LIFE branch works
            // the rate out again: SPIN 6 gives 3 with the default life of 2, and 2 after LIFE 3.
            t.SpinRate = t.Spin / t.Life;
        } else if (pef::Has(line, "LIFE")) {
            float life = t.Life;
            pef::ReadFloats(line, &life, 1);
            // A particle without life would divide every rate by zero.
            if (!(life > 0.0f)) {
                Logger().Warning("Effekt: LIFE %f ist nicht positiv, %f bleibt\n", double(life), double(t.Life));
                // Leaves the previous life and the rates based on it untouched.
                continue;
            }
            t.Life = life;
            t.ComputeAllSteps();
            t.SpinRate = t.Spin / t.Life;
        } else if (pef::Has(line, "ROTY")) {
            pef::ReadFloats(line, &t.RotY, 1);
            t.SwirlRate = t.RotY / t.Life;
        } else if (pef::Has(line, "EMTTYPE")) {
            pef::ReadInts(line, &t.EmitterType, 1);
        } else if (pef::Has(line, "EMTRADIUS")) {
            pef::ReadFloats(line, &t.EmitterRadius, 1);
        } else if (pef::Has(line, "MOVEPARTICLESWITHOBJECT")) {
            pef::ReadInts(line, &t.MoveWithObject, 1);
        } else if (pef::Has(line, "LOCKPARTICLEDIRECTION")) {
            pef::ReadInts(line, &t.LockDirection, 1);
        }
    }
    // All keys at 5.0 mean not in use, which makes UsesWidthHeight false and lets SIZE set both
    // sides of the quad.
    if (!widthRead)
        t.Width.SetDefault(t.Life, 5.0f);
    if (!heightRead)
        t.Height.SetDefault(t.Life, 5.0f);
    // Has to come last, since the running part spawns from this copy and would miss anything read
    // afterwards.
    CopyFromTemplate();
    return true;
}

// Writes the template and not the running copy, so a scale from ApplyScale is not saved while one
// from ApplyTemplateScale is. Floats go out with six decimals: the default pitch 1.5707964 becomes
// 1.570796.
bool CParticleEffect::Write(std::string& out) const
{
    CParticleEffectTemplate& t = Tmpl();
    // Changes the template even though the method is const. Emission only tells type 2 from the
    // rest, so turning a 0 or 3 into 1 makes no difference to how the effect runs.
    if (t.EmitterType != 1 && t.EmitterType != 2)
        t.EmitterType = 1;
    out += "\n\tPARTICLEEFFECT\n\t{\n";
    Append(out, "\t\tBLENDALPHA %d\n", t.BlendAlpha);
    Append(out, "\t\tNAME \"%s\"\n", t.m_Name.c_str());
    Append(out, "\t\tTEXTURE \"%s\"\n", t.TextureName.c_str());
    Append(out, "\t\tLOOP %d\n\t\tSTART %f\n\t\tDURATION %f\n", t.Loop, double(t.Start), double(t.Duration));
    Append(out, "\t\tBURST %d\n\t\tBDELAY %f\n", t.Burst, double(t.BurstDelay));
    Append(out, "\t\tPOS %f %f %f\n", double(t.Pos.x), double(t.Pos.y), double(t.Pos.z));
    Append(out, "\t\tEMIT %d\n\t\tSPREAD %f\n", t.Emit, double(t.Spread));
    Append(out, "\t\tGRAVITY %f %f %f\n", double(t.Gravity.x), double(t.Gravity.y), double(t.Gravity.z));
    Append(out, "\t\tYAW %f\n\t\tYVAR %f\n\t\tPITCH %f\n\t\tPVAR %f\n", double(t.Yaw), double(t.YawVar), double(t.Pitch),
           double(t.PitchVar));
    Append(out, "\t\tSPEED %f\n\t\tACCEL %f\n\t\tATTRACT %f\n", double(t.Speed), double(t.Accel), double(t.Attract));
    Append(out, "\t\tAAXIS %d %d %d\n", t.AttractAxis[0], t.AttractAxis[1], t.AttractAxis[2]);
    // Time first, then the three colour values, in the order ReadKey expects. Keys go out from 0
    // to 3, so the one that triggers the steps is read last.
    for (int k = 0; k < 4; ++k)
        Append(out, "\t\tCOLOR%d %f %f %f %f\n", k, double(t.Colour.Time[k]), double(t.Colour.Value[k][0]),
               double(t.Colour.Value[k][1]), double(t.Colour.Value[k][2]));
    // Width and height are written even when not in use. Their 5.000000 reads back as exactly 5.0,
    // so they still count as unused after loading.
    const std::pair<const char*, const ScalarKeys*> sets[] = {
        {"ALPHA", &t.Alpha}, {"SIZE", &t.Size}, {"SIZEX", &t.Width}, {"SIZEY", &t.Height}};
    for (const auto& [name, keys] : sets)
        for (int k = 0; k < 4; ++k)
            Append(out, "\t\t%s%d %f %f\n", name, k, double(keys->Time[k]), double(keys->Value[k][0]));
    // LIFE stands between the two on purpose of the reader: it corrects the spin rate already
    // read, and ROTY after it is divided by the new life.
    Append(out, "\t\tSPIN %f\n\t\tLIFE %f\n\t\tROTY %f\n", double(t.Spin), double(t.Life), double(t.RotY));
    Append(out, "\t\tEMTTYPE %d\n\t\tEMTRADIUS %f\n", t.EmitterType, double(t.EmitterRadius));
    Append(out, "\t\tMOVEPARTICLESWITHOBJECT %d\n\t\tLOCKPARTICLEDIRECTION %d\n", t.MoveWithObject, t.LockDirection);
    out += "\t}\n";
    return true;
}
