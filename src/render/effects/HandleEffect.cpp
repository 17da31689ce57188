/*
 * Reads effect programs into records and fires them as time passes. Update adds the frame time to
 * both clocks of each record and hands those with an arc to Fire, which places either a whole ring
 * or a single effect through the caller's Placer. Elapsed starts again after each firing, while
 * TimeCounter runs on and picks the position of single effects. Angles are in degrees until they
 * are passed to the Placer in radians.
 */
#include "render/effects/HandleEffect.h"

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "engine/maths/MathsUtil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
bool StartsWith(const std::string& line, const char* prefix) { return line.compare(0, std::strlen(prefix), prefix) == 0; }

// The offset is held to the line's end, so a missing number reads as 0.
int32_t NumberAfter(const std::string& line, size_t at) { return int32_t(std::strtol(line.c_str() + std::min(at, line.size()), nullptr, 10)); }
} // namespace

void ReadParticleMoves(const PefLineSource& nextLine, std::vector<ParticleMove>& out)
{
    ParticleMove record;
    std::string line;
    while (nextLine(line)) {
        // Keywords are compared with the whole line, so a carriage return left at its end would
        // make them fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "PARTICLEMOVE") {
            // Only flags and clocks start afresh. Fields that a block does not set keep the value
            // from the block before, since one record serves for the whole file.
            record.Flags = record.Elapsed = record.TimeCounter = 0;
        } else if (line == "EXTENTRADIUS") {
            record.Flags |= PARTICLEMOVE_EXTENTRADIUS;
        } else if (line == "HALFVISIONRANGE") {
            record.Flags |= PARTICLEMOVE_HALFVISIONRANGE;
        } else if (line == "CENTERPOS") {
            record.Flags |= PARTICLEMOVE_CENTERPOS;
        } else if (StartsWith(line, "ARCRANGE ")) {
            // In "ARCRANGE 0 360" the start is read at 9, the blank is found at 10 and the end is
            // read from 11. With one number only, the end is 0.
            record.ArcStart = NumberAfter(line, 9);
            const size_t blank = line.find(' ', 9);
            record.ArcEnd = blank == std::string::npos ? 0 : NumberAfter(line, blank + 1);
            record.Flags |= PARTICLEMOVE_ARCRANGE;
        } else if (StartsWith(line, "COUNT ")) {
            record.Count = NumberAfter(line, 6);
            record.Flags |= PARTICLEMOVE_COUNT;
        } else if (StartsWith(line, "DURATION ")) {
            // Shares Count with COUNT but leaves the flag unset, so the record places single
            // effects and Count is the number of positions on the arc.
            record.Count = NumberAfter(line, 9);
        } else if (StartsWith(line, "TIMEOUT ")) {
            record.Wait = NumberAfter(line, 8);
        } else if (StartsWith(line, "EFFECT ")) {
            record.EffectFile = line.substr(7);
        } else if (StartsWith(line, "EFFECTDURATION ")) {
            record.EffectDuration = NumberAfter(line, 15);
        } else if (line == "/PARTICLEMOVE") {
            out.push_back(record);
        }
    }
}

float ParticleMoveAngle(const ParticleMove& record, int32_t i)
{
    // At least 1, as it is the divisor. An arc of 0 to 360 with a count of 4 gives 0, 90, 180 and
    // 270; the end is left out, so a full circle has no doubled position.
    const int32_t n = std::max(record.Count, 1);
    // In doubles: arcs given at the limits of int still give finite angles.
    const double step = (double(record.ArcEnd) - double(record.ArcStart)) / double(n);
    return float(double(i) * step + double(record.ArcStart));
}

std::vector<float> ParticleMoveAngles(const ParticleMove& record)
{
    std::vector<float> out;
    // A ring is placed in one frame: more effects than this are not worth drawing.
    const int32_t count = std::min(record.Count, 360);
    for (int32_t i = 0; i < count; ++i)
        out.push_back(ParticleMoveAngle(record, i));
    return out;
}

CHandleEffect::CHandleEffect(const std::string& fileName, HID owner) : m_Owner(owner)
{
    CEngineFile file;
    if (!file.Open(fileName)) {
        Logger().Error("sorry konnte %s nicht \xF6" "ffnen\n", fileName.c_str());
        return;
    }
    ReadParticleMoves([&file](std::string& line) { return file.ReadLine(line); }, m_Records);
    file.Close();
    // Set only after a successful read, so an effect whose file did not open has an empty name
    // too.
    m_FileName = fileName;
}

CHandleEffect::CHandleEffect(const std::string& fileName, HID owner, const PefLineSource& nextLine)
    : m_FileName(fileName), m_Owner(owner)
{
    ReadParticleMoves(nextLine, m_Records);
}

void CHandleEffect::Update(int32_t frameMs, const Placer& place)
{
    for (ParticleMove& record : m_Records) {
        record.Elapsed += frameMs;
        record.TimeCounter += frameMs;
        // Records without an arc keep counting time but place nothing.
        if (record.Flags & PARTICLEMOVE_ARCRANGE)
            Fire(record, place);
    }
}

void CHandleEffect::Fire(ParticleMove& record, const Placer& place)
{
    if (record.Flags & PARTICLEMOVE_COUNT) {
        // In ring mode Wait is also the state: 0 means fire now, otherwise it is the time to let
        // pass. With an EffectDuration of 1000 and frames of 50 ms, the 20th update after a ring
        // sets Wait to 0 and the 21st places the next one. A TIMEOUT in the file delays the first
        // ring.
        if (record.Wait == 0) {
            for (float angle : ParticleMoveAngles(record))
                place(record, angle * kDegToRad);
            record.Wait = record.EffectDuration;
            record.Elapsed = 0;
        } else if (record.Elapsed >= record.Wait) {
            record.Wait = 0;
        }
        return;
    }
    if (record.Elapsed < record.Wait)
        return;
    record.Elapsed = 0;
    const int32_t n = std::max(record.Count, 1);
    // The running time in milliseconds picks the position: at 1003 with a count of 8 the index is
    // 3, which is 135 degrees on an arc of 0 to 360.
    place(record, ParticleMoveAngle(record, record.TimeCounter % n) * kDegToRad);
}
