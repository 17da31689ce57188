/*
 * Builds a fixed set of sound effects and music tracks from sine waves, seeded noise and simple
 * filters. Each recipe fills a Signal of doubles over time in seconds, shapes it with an envelope
 * and layers further signals on it with Mix. The sums may leave -1..1 on the way, since Normalised
 * scales the finished signal by its peak before the samples are rounded to 16 bits. The noise
 * seeds are constants, so the order of draws inside a recipe decides its samples: one more draw
 * changes the noise after it.
 */
#include "SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// White noise in -1..1 from the formula the game's generators use.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_X(seed) {}
    // Takes bits 16 to 30 of the new state, 0..32767, and maps 0 to -1 and 32767 to 1. The
    // unsigned state is meant to wrap.
    double Next()
    {
        m_X = m_X * 214013u + 2531011u;
        return double((m_X >> 16) & 0x7FFF) / 16383.5 - 1.0;
    }

private:
    uint32_t m_X;
};

// A signal as doubles in -1..1 until it is written.
using Signal = std::vector<double>;

Signal Silence(double seconds) { return Signal(size_t(seconds * kRate), 0.0); }

std::vector<int16_t> ToPcm(const Signal& s, double gain)
{
    std::vector<int16_t> out(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = int16_t(std::lround(std::clamp(s[i] * gain, -1.0, 1.0) * 32767.0));
    return out;
}

// Peak to the given level.
std::vector<int16_t> Normalised(const Signal& s, double level)
{
    // The tiny start value keeps the division below defined for pure silence, whose samples then
    // stay 0.
    double peak = 1e-9;
    for (double v : s)
        peak = std::max(peak, std::fabs(v));
    return ToPcm(s, level / peak);
}

// Rises in a straight line to 1 at t = attack, then falls to 1/e for each further decay seconds.
// With 0.01 and 0.04, t = 0.005 gives 0.5 and t = 0.05 about 0.37.
double Env(double t, double attack, double decay) { return t < attack ? t / attack : std::exp(-(t - attack) / decay); }

// One-pole low pass with a cut-off in Hz.
void LowPass(Signal& s, double cutoff)
{
    // The share of the gap to the input that the output closes in one sample: about 0.29 for 1200
    // Hz, nearer to 1 for a higher cut-off.
    const double a = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
    double y = 0.0;
    for (double& v : s)
        v = y += a * (v - y);
}

void HighPass(Signal& s, double cutoff)
{
    Signal low = s;
    LowPass(low, cutoff);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] -= low[i];
}

// Adds s from at seconds on and lengthens the target where s reaches past its end. at must not be
// negative, since it turns into an unsigned index.
void Mix(Signal& into, const Signal& s, double at, double gain)
{
    const size_t start = size_t(at * kRate);
    if (into.size() < start + s.size())
        into.resize(start + s.size(), 0.0);
    for (size_t i = 0; i < s.size(); ++i)
        into[start + i] += s[i] * gain;
}

// Inharmonic partials with a noise burst: steel on steel.
Signal Clash(uint32_t seed, double pitch)
{
    Noise n(seed);
    Signal s = Silence(0.6);
    const double partials[] = {1.0, 1.51, 2.27, 2.96, 3.82};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        double v = 0.0;
        // Higher partials start weaker and die sooner: the first has weight 1 and a rate of 6 per
        // second, the fifth weight 1/5 and a rate of 18.
        for (size_t k = 0; k < 5; ++k)
            v += std::sin(2.0 * kPi * pitch * partials[k] * t) * std::exp(-t * (6.0 + 3.0 * double(k))) / double(k + 1);
        v += n.Next() * std::exp(-t * 60.0) * 1.5;
        s[i] = v * Env(t, 0.001, 0.25);
    }
    return s;
}

Signal Twang()
{
    Noise n(7);
    Signal s = Silence(0.45);
    Signal whoosh = Silence(0.45);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double f = 165.0 * (1.0 + 0.08 * std::exp(-t * 30.0));
        s[i] = (std::sin(2.0 * kPi * f * t) + 0.4 * std::sin(4.0 * kPi * f * t)) * Env(t, 0.002, 0.09);
        whoosh[i] = n.Next() * Env(t, 0.05, 0.12);
    }
    HighPass(whoosh, 1500.0);
    Mix(s, whoosh, 0.0, 0.6);
    return s;
}

// A dull blow: low thump and a short crack.
Signal Thud(uint32_t seed, double body, double crack, double length)
{
    Noise n(seed);
    Signal s = Silence(length);
    Signal noise = Silence(length);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        // The factor on t starts at 1.5 and falls to 1, so the thump drops in pitch at its onset:
        // a body of 110 Hz begins at 165 Hz. crack, below, is the decay time of the noise in
        // seconds.
        s[i] = std::sin(2.0 * kPi * body * t * (1.0 + 0.5 * std::exp(-t * 40.0))) * Env(t, 0.001, 0.06);
        noise[i] = n.Next() * Env(t, 0.0005, crack);
    }
    LowPass(noise, 3500.0);
    Mix(s, noise, 0.0, 0.8);
    return s;
}

Signal Step(uint32_t seed, double cutoff)
{
    Noise n(seed);
    Signal s = Silence(0.18);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        s[i] = n.Next() * Env(t, 0.01, 0.04);
    }
    LowPass(s, cutoff);
    return s;
}

Signal Splash(uint32_t seed)
{
    Noise n(seed);
    Signal s = Silence(0.35);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        s[i] = n.Next() * Env(t, 0.015, 0.08);
    }
    HighPass(s, 400.0);
    LowPass(s, 5000.0);
    // Two bubbles rising in pitch.
    for (int b = 0; b < 2; ++b) {
        // Remainders of the seed vary start and pitch: seed 50 puts its bubbles at 0.08 s and 0.15
        // s with 500 Hz and 590 Hz. No start is later than 0.15 s, so a bubble ends inside the
        // splash.
        const double start = 0.04 + 0.07 * b + 0.02 * double(seed % 3);
        const double f0 = 500.0 + 90.0 * double((seed + uint32_t(b)) % 5);
        Signal bubble = Silence(0.08);
        for (size_t i = 0; i < bubble.size(); ++i) {
            const double t = double(i) / kRate;
            bubble[i] = std::sin(2.0 * kPi * f0 * t * (1.0 + 4.0 * t)) * Env(t, 0.002, 0.02);
        }
        Mix(s, bubble, start, 0.5);
    }
    return s;
}

Signal Ting()
{
    Signal s = Thud(31, 140.0, 0.01, 0.5);
    Signal ring = Silence(0.5);
    for (size_t i = 0; i < ring.size(); ++i) {
        const double t = double(i) / kRate;
        ring[i] = (std::sin(2.0 * kPi * 1870.0 * t) + 0.6 * std::sin(2.0 * kPi * 4410.0 * t)) * Env(t, 0.0005, 0.07);
    }
    Mix(s, ring, 0.0, 0.7);
    return s;
}

Signal Collapse()
{
    Noise n(99);
    Signal s = Silence(2.6);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        s[i] = n.Next() * Env(t, 0.05, 0.9);
    }
    LowPass(s, 300.0);
    LowPass(s, 600.0);
    // Seven blows 0.29 s apart, each higher and quieter than the one before: the first has 60 Hz
    // and gain 0.9, the last 150 Hz and gain 0.3, at 1.84 s.
    for (int k = 0; k < 7; ++k)
        Mix(s, Thud(100 + uint32_t(k), 60.0 + 15.0 * k, 0.05, 0.4), 0.1 + 0.29 * k, 0.9 - 0.1 * k);
    return s;
}

// Two short tones: the unit answers.
Signal Response(double first, double second)
{
    Signal s = Silence(0.32);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double f = t < 0.14 ? first : second;
        // Time within the current tone. The second counts from 0.15 s, so between 0.14 s and 0.15
        // s the value is negative and the envelope 0, a short gap. Each tone rises in 5 ms and
        // fades in a line.
        const double local = t < 0.14 ? t : t - 0.15;
        const double env = local < 0 ? 0.0 : std::min(1.0, local / 0.005) * std::max(0.0, 1.0 - local / 0.15);
        s[i] = (std::sin(2.0 * kPi * f * t) + 0.3 * std::sin(6.0 * kPi * f * t)) * env;
    }
    return s;
}

Signal Blip(double from, double to, double length)
{
    Signal s = Silence(length);
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        // The phase is summed up sample by sample because the frequency changes: the wave runs on
        // without a jump while the pitch glides.
        phase += 2.0 * kPi * (from + (to - from) * t / length) / kRate;
        s[i] = std::sin(phase) * std::max(0.0, 1.0 - t / length);
    }
    return s;
}

// Rushing water that loops without a seam: its end is faded into its start.
// The first length samples of s, their start cross-faded with the fade samples after them so
// that the loop's end runs into its start without a seam.
Signal SeamlessLoop(const Signal& s, size_t length, size_t fade)
{
    Signal loop(s.begin(), s.begin() + long(length));
    for (size_t i = 0; i < fade; ++i) {
        const double w = double(i) / double(fade);
        // At i = 0 the weight is 0 and the sample is s[length], the one that followed the loop's
        // last sample s[length - 1]. s must therefore hold length + fade samples, and fade must
        // not exceed length.
        loop[i] = loop[i] * w + s[length + i] * (1.0 - w);
    }
    return loop;
}

Signal River()
{
    Noise n(5);
    const size_t length = size_t(3.0 * kRate);
    const size_t fade = size_t(0.5 * kRate);
    Signal s(length + fade);
    for (double& v : s)
        v = n.Next();
    // The filters run before the loop is cut, so their start from 0 falls into the first samples,
    // which the cross-fade gives almost no weight.
    LowPass(s, 900.0);
    HighPass(s, 120.0);
    return SeamlessLoop(s, length, fade);
}

// Rain: bright hiss with scattered drops, looped without a seam like the river.
Signal Rain()
{
    Noise n(7);
    // Not the river's length: the two loops stay apart in the null device's call log.
    const size_t length = size_t(2.5 * kRate);
    const size_t fade = size_t(0.5 * kRate);
    Signal s(length + fade);
    for (double& v : s)
        v = n.Next() * 0.6;
    HighPass(s, 2500.0);
    // The drops have a generator of their own and go in after the high pass, so it does not thin
    // their tone of about 3160 Hz. The latest place leaves room for all 400 samples.
    Noise drops(8);
    for (int k = 0; k < 60; ++k) {
        const size_t at = size_t((drops.Next() * 0.5 + 0.5) * double(length + fade - 400));
        for (size_t i = 0; i < 400 && at + i < s.size(); ++i)
            s[at + i] += std::sin(double(i) * 0.9) * std::exp(-double(i) / 60.0) * 0.8;
    }
    return SeamlessLoop(s, length, fade);
}

Signal Birds()
{
    Signal s = Silence(1.6);
    const double starts[] = {0.05, 0.22, 0.37, 0.9, 1.02};
    const double pitch[] = {3200.0, 3600.0, 3000.0, 4100.0, 3800.0};
    for (int k = 0; k < 5; ++k) {
        Signal chirp = Silence(0.11);
        double phase = 0.0;
        for (size_t i = 0; i < chirp.size(); ++i) {
            const double t = double(i) / kRate;
            phase += 2.0 * kPi * pitch[k] * (1.0 + 0.35 * std::sin(2.0 * kPi * 30.0 * t)) / kRate;
            // Half a sine as the envelope is 0 at both ends, so a chirp neither starts nor stops
            // with a click.
            chirp[i] = std::sin(phase) * std::sin(kPi * t / 0.11);
        }
        Mix(s, chirp, starts[k], 1.0);
    }
    return s;
}

// Equal temperament around 220 Hz: 0 gives 220, 12 gives 440 and -3 about 185.
double NoteHz(int semitone) { return 220.0 * std::pow(2.0, semitone / 12.0); }

// A plucked voice over a bass line; the tempo and notes make the track.
Signal Music(const int* melody, const int* bass, int beats, double beat, double brightness, uint32_t drums)
{
    // melody needs one entry for each beat and bass one for every two. Notes are semitones for
    // NoteHz, the bass sounding two octaves lower, and -100 is a rest. drums is the noise seed,
    // with 0 for no drums.
    Signal s = Silence(beats * beat);
    Noise n(drums);
    for (int b = 0; b < beats; ++b) {
        const double at = b * beat;
        if (melody[b] > -100) {
            Signal note = Silence(beat * 0.95);
            const double f = NoteHz(melody[b]);
            for (size_t i = 0; i < note.size(); ++i) {
                const double t = double(i) / kRate;
                // The arcsine of a sine is a triangle wave, scaled here to -1..1; brightness adds
                // the octave above it.
                const double tri = 2.0 / kPi * std::asin(std::sin(2.0 * kPi * f * t));
                note[i] = (tri + brightness * std::sin(4.0 * kPi * f * t)) * Env(t, 0.01, beat * 0.6);
            }
            Mix(s, note, at, 0.5);
        }
        Signal low = Silence(beat * 0.98);
        const double fb = NoteHz(bass[b / 2] - 24);
        for (size_t i = 0; i < low.size(); ++i) {
            const double t = double(i) / kRate;
            low[i] = std::sin(2.0 * kPi * fb * t) * Env(t, 0.02, beat);
        }
        Mix(s, low, at, 0.45);
        if (drums) {
            Signal hit = Silence(0.12);
            for (size_t i = 0; i < hit.size(); ++i) {
                const double t = double(i) / kRate;
                hit[i] = (b % 2 ? n.Next() * 0.5 : std::sin(2.0 * kPi * 70.0 * t)) * Env(t, 0.001, 0.03);
            }
            Mix(s, hit, at, 0.6);
        }
    }
    // Whatever rang past the last beat is cut: the loop must end where it starts.
    s.resize(size_t(beats * beat * kRate));
    return s;
}

}  // namespace

std::vector<SynthSound> SynthesiseAll()
{
    std::vector<SynthSound> out;
    // Scales each sound to its own peak, so level is the loudest sample's share of full scale
    // whatever the recipe summed up to.
    auto add = [&](const std::string& name, const Signal& s, double level) {
        out.push_back(SynthSound{name, kRate, Normalised(s, level)});
    };
    add("sword_clash_1.wav", Clash(11, 820.0), 0.8);
    add("sword_clash_2.wav", Clash(12, 930.0), 0.8);
    add("bow_release.wav", Twang(), 0.7);
    add("arrow_hit.wav", Thud(21, 110.0, 0.02, 0.3), 0.8);
    add("step_grass_1.wav", Step(41, 1200.0), 0.45);
    add("step_grass_2.wav", Step(42, 1500.0), 0.45);
    for (uint32_t k = 0; k < 8; ++k)
        add("water_" + std::to_string(k) + ".wav", Splash(50 + k), 0.6);
    add("axe.wav", Thud(61, 180.0, 0.03, 0.35), 0.8);
    add("pick.wav", Ting(), 0.7);
    add("building_collapse.wav", Collapse(), 0.9);
    // A falling fifth over a dull blow: a soldier falls.
    Signal death = Response(392.0, 261.6);
    Mix(death, Thud(31, 90.0, 0.01, 0.3), 0.0, 0.8);
    add("death.wav", death, 0.7);
    add("response_1.wav", Response(523.3, 659.3), 0.6);
    add("response_2.wav", Response(587.3, 784.0), 0.6);
    add("response_3.wav", Response(659.3, 523.3), 0.6);
    add("response_4.wav", Response(440.0, 587.3), 0.6);
    add("click.wav", Blip(1800.0, 1200.0, 0.04), 0.5);
    add("menu_open.wav", Blip(600.0, 1200.0, 0.15), 0.5);
    add("menu_close.wav", Blip(1200.0, 600.0, 0.15), 0.5);
    add("signal.wav", Response(880.0, 880.0), 0.6);
    add("ready.wav", Response(659.3, 987.8), 0.6);
    add("built.wav", Response(392.0, 784.0), 0.7);
    add("river_loop.wav", River(), 0.5);
    add("birds.wav", Birds(), 0.5);
    add("rain_loop.wav", Rain(), 0.5);
    // Sixteen beats at 120 per minute: an 8 s loop; the attack track is faster and drummed.
    static const int melody[16] = {0, 4, 7, 4, 5, 9, 12, 9, 7, 4, 0, 4, 2, 5, -3, -100};
    static const int bass[8] = {0, 0, 5, 5, 7, 7, 0, 0};
    add("music_loop.wav", Music(melody, bass, 16, 0.5, 0.2, 0), 0.7);
    static const int attack[16] = {0, 0, 3, 0, 7, 5, 3, 2, 0, 0, 3, 0, 8, 7, 5, 3};
    static const int attackBass[8] = {0, 0, 3, 3, 5, 5, 0, 0};
    add("music_attack.wav", Music(attack, attackBass, 16, 0.35, 0.6, 77), 0.75);
    // The menu's tune: slower and softer than the game's, without drums.
    static const int menu[16] = {7, 4, 0, 4, 9, 7, 5, 4, 2, 5, 9, 7, 4, 2, 0, -100};
    static const int menuBass[8] = {0, 0, 9, 9, 5, 5, 7, 7};
    add("music_menu.wav", Music(menu, menuBass, 16, 0.6, 0.1, 0), 0.6);
    return out;
}
