// gen_sounds: synthesises the game's sound effects and its music loop as 16-bit PCM mono
// WAV files at 22050 Hz.
//
//   gen_sounds [out_dir]        (default: assets/Sounds)
//
// Each effect draws its noise from its own xorshift generator seeded from the
// effect's name, so the files are byte-identical from run to run and do not
// depend on the order in which the effects are made. Every file is peak
// normalised to -3 dBFS and faded in and out over a few milliseconds so that
// playback starts and stops without a click.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kNyquist = kRate / 2.0;

using Buffer = std::vector<double>;

class XorShift32 {
public:
    explicit XorShift32(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}

    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // [0, 1), 24 bits of resolution.
    double Uniform() { return static_cast<double>(Next() >> 8) * (1.0 / 16777216.0); }
    // [-1, 1)
    double Bipolar() { return Uniform() * 2.0 - 1.0; }

private:
    std::uint32_t state_;
};

std::uint32_t Fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

Buffer MakeBuffer(double seconds) {
    return Buffer(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.0);
}

double TimeOf(std::size_t index) { return static_cast<double>(index) / kRate; }

// Linear rise over `attack` seconds, then exponential fall with time constant
// `tau` (the level reaches 1/e after `tau` seconds).
double AttackDecay(double t, double attack, double tau) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

// Exponential glide from f0 to f1 over `seconds`, held at f1 afterwards.
double Glide(double t, double f0, double f1, double seconds) {
    const double x = std::clamp(t / seconds, 0.0, 1.0);
    return f0 * std::pow(f1 / f0, x);
}

double Lerp(double a, double b, double x) { return a + (b - a) * x; }

// RBJ-cookbook biquad, direct form I. Coefficients may be reset every sample
// to sweep the filter; the state is kept, so the sweep stays continuous.
class Biquad {
public:
    void LowPass(double freq, double q) {
        const auto [w, alpha] = Prepare(freq, q);
        const double c = std::cos(w);
        Set((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }
    void HighPass(double freq, double q) {
        const auto [w, alpha] = Prepare(freq, q);
        const double c = std::cos(w);
        Set((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }
    // Unity gain at the centre frequency.
    void BandPass(double freq, double q) {
        const auto [w, alpha] = Prepare(freq, q);
        const double c = std::cos(w);
        Set(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }
    double Process(double x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    struct Omega {
        double w;
        double alpha;
    };
    static Omega Prepare(double freq, double q) {
        const double f = std::clamp(freq, 20.0, kNyquist * 0.95);
        const double w = kTwoPi * f / kRate;
        return {w, std::sin(w) / (2.0 * q)};
    }
    void Set(double b0, double b1, double b2, double a0, double a1, double a2) {
        b0_ = b0 / a0;
        b1_ = b1 / a0;
        b2_ = b2 / a0;
        a1_ = a1 / a0;
        a2_ = a2 / a0;
    }

    double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    double x1_ = 0.0, x2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};

// Sine oscillator whose frequency may change every sample without a jump.
class Oscillator {
public:
    double Step(double freq) {
        const double out = std::sin(phase_);
        phase_ = std::fmod(phase_ + kTwoPi * freq / kRate, kTwoPi);
        return out;
    }

private:
    double phase_ = 0.0;
};

// Sparse crackle: short random-height spikes at random gaps, which is what
// makes an impact sound crunchy rather than like plain hiss.
class Crackle {
public:
    Crackle(double minGapSeconds, double maxGapSeconds)
        : minGap_(minGapSeconds), maxGap_(maxGapSeconds) {}

    double Step(XorShift32& rng) {
        if (countdown_ <= 0) {
            level_ = rng.Bipolar();
            countdown_ = static_cast<int>(Lerp(minGap_, maxGap_, rng.Uniform()) * kRate) + 1;
        }
        --countdown_;
        level_ *= 0.82;  // each spike dies away within about a millisecond
        return level_;
    }

private:
    double minGap_;
    double maxGap_;
    double level_ = 0.0;
    int countdown_ = 0;
};

// --- Punches: a thumpy low sine under a burst of darkened noise. ----------

struct PunchParams {
    double seconds;
    double thumpFrom, thumpTo, thumpTau;  // Hz, Hz, s
    double noiseCutFrom, noiseCutTo, noiseTau;
    double noiseLevel;
    double slapFreq, slapLevel;  // the short fleshy band on top
    double crunchLevel;          // crackle for the heavy variants
};

Buffer Punch(const PunchParams& p, XorShift32& rng) {
    Buffer out = MakeBuffer(p.seconds);
    Oscillator thump;
    Biquad noiseFilter;
    Biquad slapFilter;
    slapFilter.BandPass(p.slapFreq, 1.4);
    Crackle crackle(0.002, 0.009);
    Biquad crunchFilter;
    crunchFilter.BandPass(1800.0, 0.9);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = TimeOf(i);
        const double body = thump.Step(Glide(t, p.thumpFrom, p.thumpTo, 0.09)) *
                            AttackDecay(t, 0.003, p.thumpTau);
        noiseFilter.LowPass(Glide(t, p.noiseCutFrom, p.noiseCutTo, 0.06), 0.8);
        const double n = rng.Bipolar();
        const double burst = noiseFilter.Process(n) * AttackDecay(t, 0.001, p.noiseTau);
        const double slap = slapFilter.Process(n) * AttackDecay(t, 0.0005, 0.012);
        const double crunch = crunchFilter.Process(crackle.Step(rng)) * AttackDecay(t, 0.004, 0.07);
        // Soft saturation gives the thump its weight without raising the peak.
        out[i] = std::tanh(1.8 * body) + p.noiseLevel * burst + p.slapLevel * slap +
                 p.crunchLevel * crunch;
    }
    return out;
}

// --- Hurts: short voiced grunts, built additively from the harmonics of a
// falling pitch, each weighted by a three-formant vowel envelope. ----------

struct Vowel {
    double f1, f2, f3;
};

struct HurtParams {
    double seconds;
    double pitchFrom, pitchTo;
    Vowel vowelFrom, vowelTo;
    double vibratoHz, vibratoDepth;  // depth as a fraction of the pitch
    double breath;                   // level of the aspirated noise
    double roughness;                // random amplitude flutter, 0..1
};

double FormantGain(double freq, const Vowel& v) {
    auto peak = [freq](double centre, double width) {
        const double x = (freq - centre) / (width * 0.5);
        return 1.0 / (1.0 + x * x);
    };
    return 0.04 + peak(v.f1, 180.0) + 0.7 * peak(v.f2, 220.0) + 0.35 * peak(v.f3, 300.0);
}

Buffer Hurt(const HurtParams& p, XorShift32& rng) {
    Buffer out = MakeBuffer(p.seconds);
    double phase = 0.0;
    double flutter = 1.0;
    double jitter = 0.0;
    Biquad breathFilter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = TimeOf(i);
        const double x = t / p.seconds;
        // Pitch: falls fastest at the start, as a cry does.
        jitter += (rng.Bipolar() * 0.02 - jitter) * 0.01;
        const double pitch = Lerp(p.pitchFrom, p.pitchTo, std::sqrt(x)) *
                             (1.0 + p.vibratoDepth * std::sin(kTwoPi * p.vibratoHz * t) + jitter);
        const Vowel vowel{Lerp(p.vowelFrom.f1, p.vowelTo.f1, x), Lerp(p.vowelFrom.f2, p.vowelTo.f2, x),
                          Lerp(p.vowelFrom.f3, p.vowelTo.f3, x)};
        phase = std::fmod(phase + kTwoPi * pitch / kRate, kTwoPi);
        double voiced = 0.0;
        for (int k = 1; k * pitch < kNyquist * 0.9; ++k) {
            voiced += FormantGain(k * pitch, vowel) / k * std::sin(k * phase);
        }
        breathFilter.BandPass(vowel.f2, 1.5);
        const double breath = breathFilter.Process(rng.Bipolar());
        flutter += (1.0 + p.roughness * rng.Bipolar() - flutter) * 0.05;
        // Quick onset, a short hold, then a smooth fall to silence.
        const double env = std::min(t / 0.025, 1.0) * std::pow(std::sin(std::numbers::pi * 0.5 * (1.0 - x)), 1.5) *
                           (1.0 - 0.3 * x);
        out[i] = env * (voiced * flutter + p.breath * breath);
    }
    return out;
}

// --- Impacts: crunchy band-limited noise and crackle over a short knock. --

struct ImpactParams {
    double seconds;
    double bandFrom, bandTo, bandQ;
    double noiseTau;
    double crackleLevel, crackleTau;
    double holdMax;  // sample-and-hold length in samples, for grit
    double knockFreq, knockLevel, knockTau;
    double pingFreq, pingLevel, pingTau;
};

Buffer Impact(const ImpactParams& p, XorShift32& rng) {
    Buffer out = MakeBuffer(p.seconds);
    Biquad band;
    Biquad crackleBand;
    crackleBand.HighPass(900.0, 0.7);
    Crackle crackle(0.0015, 0.012);
    Oscillator knock, knockOvertone, ping;
    double held = 0.0;
    int holdLeft = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = TimeOf(i);
        if (holdLeft <= 0) {
            held = rng.Bipolar();
            holdLeft = 1 + static_cast<int>(rng.Uniform() * p.holdMax);
        }
        --holdLeft;
        band.BandPass(Glide(t, p.bandFrom, p.bandTo, p.seconds * 0.6), p.bandQ);
        const double noise = band.Process(held) * AttackDecay(t, 0.0008, p.noiseTau);
        const double debris = crackleBand.Process(crackle.Step(rng)) * AttackDecay(t, 0.003, p.crackleTau);
        const double k = (knock.Step(p.knockFreq) + 0.5 * knockOvertone.Step(p.knockFreq * 1.59)) *
                         AttackDecay(t, 0.001, p.knockTau);
        const double pg = p.pingLevel > 0.0 ? ping.Step(Glide(t, p.pingFreq, p.pingFreq * 0.94, p.seconds)) *
                                                  AttackDecay(t, 0.002, p.pingTau)
                                            : 0.0;
        out[i] = 2.5 * noise + p.crackleLevel * debris + p.knockLevel * std::tanh(2.0 * k) + p.pingLevel * pg;
    }
    return out;
}

// --- Pistol shots: an instant crack, a closing noise blast, a low boom and
// a dark room tail. -----------------------------------------------------

struct ShotParams {
    double seconds;
    double crackSeconds;
    double blastCutFrom, blastCutTo, blastTau;
    double boomFrom, boomTo, boomTau, boomLevel;
    double tailCut, tailTau, tailLevel;
};

Buffer Shot(const ShotParams& p, XorShift32& rng) {
    Buffer out = MakeBuffer(p.seconds);
    Biquad blast;
    Biquad tail;
    tail.LowPass(p.tailCut, 0.7);
    Oscillator boom;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = TimeOf(i);
        const double n = rng.Bipolar();
        const double crack = t < p.crackSeconds ? n * (1.0 - t / p.crackSeconds) : 0.0;
        blast.LowPass(Glide(t, p.blastCutFrom, p.blastCutTo, 0.12), 0.9);
        const double b = blast.Process(n) * AttackDecay(t, 0.0003, p.blastTau);
        const double bm = boom.Step(Glide(t, p.boomFrom, p.boomTo, 0.1)) * AttackDecay(t, 0.002, p.boomTau);
        const double tl = tail.Process(n) * AttackDecay(t, 0.01, p.tailTau);
        out[i] = 1.6 * crack + 1.2 * b + p.boomLevel * std::tanh(2.5 * bm) + p.tailLevel * tl;
    }
    return out;
}

// --- Collect: two bright bell-like notes, the second higher and longer. ----

Buffer Chime(double seconds, double noteA, double noteB, double secondAt) {
    Buffer out = MakeBuffer(seconds);
    struct Partial {
        double ratio, level;
    };
    // A few near-harmonic partials and one inharmonic one give the bell tone.
    constexpr Partial kPartials[] = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.12}, {4.17, 0.07}};
    auto note = [&](double freq, double t, double tau) {
        if (t < 0.0) return 0.0;
        double s = 0.0;
        for (const Partial& partial : kPartials) {
            const double f = freq * partial.ratio;
            if (f >= kNyquist * 0.9) continue;
            // Upper partials die away sooner, as they do on a struck bar.
            s += partial.level * std::sin(kTwoPi * f * t) * std::exp(-t * partial.ratio * 0.6 / tau);
        }
        return s * std::min(t / 0.003, 1.0) * std::exp(-t / tau);
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = TimeOf(i);
        out[i] = 0.8 * note(noteA, t, 0.09) + note(noteB, t - secondAt, 0.15);
    }
    return out;
}

// The flamethrower's roar: low-passed noise breathing slowly, with a crackle on top.
// Its end is cross-faded into its start so that it loops without a seam.
Buffer FlameLoop(XorShift32& r) {
    const std::size_t n = static_cast<std::size_t>(1.6 * kRate);
    const std::size_t overlap = static_cast<std::size_t>(0.25 * kRate);
    Buffer raw(n + overlap);
    double lp1 = 0.0, lp2 = 0.0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double white = r.Uniform() * 2.0 - 1.0;
        lp1 += 0.12 * (white - lp1);   // the roar
        lp2 += 0.45 * (white - lp2);   // a brighter hiss
        const double breath = 0.75 + 0.25 * std::sin(2.0 * std::numbers::pi * 2.5 * t);
        const double crackle = r.Uniform() < 0.004 ? (r.Uniform() * 2.0 - 1.0) * 0.8 : 0.0;
        raw[i] = breath * (1.6 * lp1 + 0.35 * lp2) + crackle;
    }
    Buffer out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = raw[i];
    for (std::size_t i = 0; i < overlap; ++i) {
        const double a = static_cast<double>(i) / static_cast<double>(overlap);
        out[i] = out[i] * a + raw[n + i] * (1.0 - a);
    }
    return out;
}

// --- Interface sounds: short, bright and soft enough to hear a hundred times. --

// A tap: a quick pitch-dropping blip with a touch of click.
Buffer Tap(XorShift32& r) {
    Buffer out = MakeBuffer(0.07);
    Oscillator blip;
    Biquad click;
    click.HighPass(3000.0, 0.7);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = TimeOf(i);
        out[i] = blip.Step(Glide(t, 1400.0, 700.0, 0.03)) * AttackDecay(t, 0.001, 0.016) +
                 0.3 * click.Process(r.Bipolar()) * AttackDecay(t, 0.0003, 0.003);
    }
    return out;
}

// A reward claimed: a rising major arpeggio that rings out.
Buffer Claim() {
    Buffer out = MakeBuffer(0.7);
    constexpr double kNotes[] = {523.25, 659.25, 783.99, 1046.50};  // C5 E5 G5 C6
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = TimeOf(i);
        double s = 0.0;
        for (int k = 0; k < 4; ++k) {
            const double u = t - 0.07 * k;
            if (u < 0.0) continue;
            const double tau = k == 3 ? 0.22 : 0.12;
            s += (std::sin(kTwoPi * kNotes[k] * u) + 0.25 * std::sin(kTwoPi * 2.0 * kNotes[k] * u)) *
                 std::min(u / 0.004, 1.0) * std::exp(-u / tau);
        }
        out[i] = s;
    }
    return out;
}

// --- The match's end. -----------------------------------------------------------

// A fighter out for good: the heaviest thump there is, then a boxing bell rung twice.
// The bell's partials are a struck plate's, not a string's, so it rings rather than sings.
Buffer KnockOut(XorShift32& r) {
    Buffer out = Punch({1.3, 110, 30, 0.16, 1200, 200, 0.09, 1.2, 700, 0.4, 0.6}, r);
    struct Partial {
        double ratio, level, tau;
    };
    constexpr Partial kBell[] = {{1.0, 1.0, 0.45}, {2.76, 0.5, 0.25}, {5.40, 0.25, 0.12}, {8.93, 0.12, 0.07}};
    constexpr double kBellHz = 820.0;
    for (double strike : {0.12, 0.42}) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = TimeOf(i) - strike;
            if (t < 0.0) continue;
            double s = 0.0;
            for (const Partial& p : kBell) s += p.level * std::sin(kTwoPi * kBellHz * p.ratio * t) * std::exp(-t / p.tau);
            out[i] += 0.55 * s * std::min(t / 0.001, 1.0);
        }
    }
    return out;
}

// Notes with a soft square-ish tone (odd harmonics), for the two end jingles.
struct JingleNote {
    double at, seconds, hz;
};

Buffer Jingle(const std::vector<JingleNote>& notes, double seconds, double vibratoDepth) {
    Buffer out = MakeBuffer(seconds);
    for (const JingleNote& n : notes) {
        Oscillator osc1, osc3, osc5;
        const std::size_t start = static_cast<std::size_t>(n.at * kRate);
        const std::size_t len = static_cast<std::size_t>((n.seconds + 0.25) * kRate);
        for (std::size_t i = 0; i < len && start + i < out.size(); ++i) {
            const double t = TimeOf(i);
            const double f = n.hz * (1.0 + vibratoDepth * std::sin(kTwoPi * 5.5 * t) * std::min(t / 0.15, 1.0));
            // Held for the note's length, then a short release.
            const double env = std::min(t / 0.01, 1.0) * (t < n.seconds ? 1.0 - 0.3 * t / n.seconds : 0.7 * std::exp(-(t - n.seconds) / 0.06));
            out[start + i] += env * (osc1.Step(f) + 0.3 * osc3.Step(3.0 * f) + 0.12 * osc5.Step(5.0 * f));
        }
    }
    return out;
}

// The win: a quick run up to a held major chord (C5 E5 G5, then C6 over the chord).
Buffer MatchWin() {
    return Jingle({{0.00, 0.10, 523.25}, {0.11, 0.10, 659.25}, {0.22, 0.10, 783.99},
                   {0.36, 0.55, 1046.50}, {0.36, 0.55, 659.25}, {0.36, 0.55, 783.99}},
                  1.2, 0.0);
}

// The loss: three falling notes and a long sagging last one, wobbling.
Buffer MatchLose() {
    return Jingle({{0.00, 0.22, 392.00}, {0.26, 0.22, 369.99}, {0.52, 0.22, 349.23}, {0.80, 0.70, 329.63}}, 1.7, 0.012);
}

// --- Music: one seamless loop. Every note is written into a ring the length of the
// loop, so a tail that runs past the end comes back in at the start and the seam is
// never heard. 8 bars of 4/4 at 120 beats a minute: exactly 16 s, a whole number of
// samples, so the loop does not drift against the beat either. -----------------------

Buffer MusicLoop(XorShift32& r) {
    constexpr int kBeat = kRate / 2;  // 120 bpm
    constexpr int kBars = 8;
    const std::size_t n = static_cast<std::size_t>(kBeat) * 4 * kBars;
    Buffer ring(n, 0.0);
    auto at = [&](double beat) { return static_cast<std::size_t>(std::lround(beat * kBeat)); };
    auto midi = [](int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); };
    // Adds `seconds` of voice(t) from sample `start`, wrapping round the ring.
    auto add = [&](std::size_t start, double seconds, const std::function<double(double)>& voice) {
        const std::size_t len = static_cast<std::size_t>(seconds * kRate);
        for (std::size_t i = 0; i < len; ++i) ring[(start + i) % n] += voice(TimeOf(i));
    };

    // Am - F - C - G, two bars each: (bass root, chord tones).
    struct Chord {
        int root;
        int tones[3];
    };
    constexpr Chord kChords[4] = {{45, {69, 72, 76}}, {41, {65, 69, 72}}, {48, {67, 72, 76}}, {43, {67, 71, 74}}};

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = kChords[bar / 2];
        const double b0 = bar * 4.0;
        // Kick on every beat, a closed hat on the off-beats.
        for (int beat = 0; beat < 4; ++beat) {
            add(at(b0 + beat), 0.25, [](double t) {
                return 0.9 * std::sin(kTwoPi * 50.0 * t + 6.0 * (1.0 - std::exp(-t / 0.02))) * AttackDecay(t, 0.002, 0.07);
            });
            auto hat = std::make_shared<Biquad>();
            hat->HighPass(7000.0, 0.7);
            auto hatRng = std::make_shared<XorShift32>(r.Next());
            add(at(b0 + beat + 0.5), 0.06, [hat, hatRng](double t) {
                return 0.25 * hat->Process(hatRng->Bipolar()) * AttackDecay(t, 0.0005, 0.012);
            });
        }
        // Bass: root on the beat and its octave on the "and", plucked.
        for (int eighth = 0; eighth < 8; ++eighth) {
            const double f = midi(chord.root + (eighth % 2 == 1 ? 12 : 0));
            add(at(b0 + eighth * 0.5), 0.45, [f](double t) {
                const double env = AttackDecay(t, 0.004, 0.16);
                return 0.55 * env * (std::sin(kTwoPi * f * t) + 0.3 * std::sin(kTwoPi * 2.0 * f * t));
            });
        }
        // Chords: a soft stab on beats 2 and 4.
        for (double beat : {1.0, 3.0}) {
            for (int tone : chord.tones) {
                const double f = midi(tone - 12);
                add(at(b0 + beat), 0.4, [f](double t) {
                    return 0.16 * AttackDecay(t, 0.01, 0.12) *
                           (std::sin(kTwoPi * f * t) + 0.2 * std::sin(kTwoPi * 3.0 * f * t));
                });
            }
        }
        // Lead: a bell arpeggio up the chord, with a different turn on every other bar.
        const int pattern[2][4] = {{0, 1, 2, 1}, {2, 1, 0, 2}};
        for (int step = 0; step < 4; ++step) {
            const int tone = chord.tones[pattern[bar % 2][step]] + (bar % 2 == 1 && step == 3 ? 12 : 0);
            const double f = midi(tone);
            add(at(b0 + step + (step % 2 == 1 ? 0.5 : 0.0)), 0.9, [f](double t) {
                return 0.22 * std::min(t / 0.003, 1.0) *
                       (std::sin(kTwoPi * f * t) * std::exp(-t / 0.3) + 0.3 * std::sin(kTwoPi * 2.0 * f * t) * std::exp(-t / 0.12));
            });
        }
    }
    return ring;
}

// --- Finishing and writing. ---------------------------------------------

// `fades`: off for loops, whose ends must meet. `periodic`: the buffer is one period of
// a ring, so the DC blocker first runs once round it to start in its settled state
// rather than putting a step at the seam.
void Finish(Buffer& samples, bool fades = true, bool periodic = false) {
    // DC blocker: the saturated thumps and held noise can leave an offset.
    double prevIn = 0.0, prevOut = 0.0;
    if (periodic && !samples.empty()) {
        prevIn = samples.back();
        for (double s : samples) {
            prevOut = s - prevIn + 0.995 * prevOut;
            prevIn = s;
        }
    }
    for (double& s : samples) {
        const double y = s - prevIn + 0.995 * prevOut;
        prevIn = s;
        prevOut = y;
        s = y;
    }
    // Raised-cosine fades: short at the front so attacks stay sharp.
    const std::size_t fadeIn = fades ? std::min<std::size_t>(kRate * 15 / 10000, samples.size() / 4) : 0;  // 1.5 ms
    const std::size_t fadeOut = fades ? std::min<std::size_t>(kRate * 12 / 1000, samples.size() / 4) : 0;  // 12 ms
    for (std::size_t i = 0; i < fadeIn; ++i) {
        samples[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(fadeIn));
    }
    for (std::size_t i = 0; i < fadeOut; ++i) {
        samples[samples.size() - 1 - i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(fadeOut));
    }
    double peak = 0.0;
    for (double s : samples) peak = std::max(peak, std::abs(s));
    if (peak <= 0.0) return;
    const double target = std::pow(10.0, -3.0 / 20.0);
    for (double& s : samples) s *= target / peak;
}

void PutU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& out, std::uint32_t v) {
    PutU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

// Canonical 44-byte RIFF/WAVE header, 16-bit PCM mono, little-endian
// regardless of the host.
bool WriteWav(const std::filesystem::path& path, const Buffer& samples) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
    PutU32(bytes, 36 + dataBytes);
    bytes += "WAVEfmt ";
    PutU32(bytes, 16);            // fmt chunk size
    PutU16(bytes, 1);             // PCM
    PutU16(bytes, 1);             // mono
    PutU32(bytes, kRate);         // sample rate
    PutU32(bytes, kRate * 2);     // byte rate
    PutU16(bytes, 2);             // block align
    PutU16(bytes, 16);            // bits per sample
    bytes += "data";
    PutU32(bytes, dataBytes);
    for (double s : samples) {
        const long q = std::clamp(std::lround(s * 32767.0), -32768L, 32767L);
        PutU16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

struct Effect {
    const char* name;
    std::function<Buffer(XorShift32&)> make;
    bool loop = false;
    bool periodic = false;  // a ring, see Finish
};

std::vector<Effect> Effects() {
    constexpr Vowel kAh{750, 1200, 2600}, kOh{500, 850, 2500}, kUh{600, 1100, 2500}, kOo{350, 800, 2300},
        kEh{550, 1800, 2600}, kAe{700, 1700, 2600};
    return {
        // Everyday hits: mid thump, a little slap.
        {"punch-1", [](XorShift32& r) { return Punch({0.22, 150, 55, 0.055, 1800, 500, 0.035, 0.9, 1100, 0.5, 0.0}, r); }},
        {"punch-2", [](XorShift32& r) { return Punch({0.20, 185, 68, 0.045, 2600, 700, 0.030, 0.8, 1500, 0.6, 0.0}, r); }},
        // The knock-out punch: deeper, longer, with some crunch.
        {"punch-3", [](XorShift32& r) { return Punch({0.38, 125, 38, 0.10, 1400, 300, 0.06, 1.1, 800, 0.5, 0.35}, r); }},
        // Melee weapon strikes: higher and snappier.
        {"punch-4", [](XorShift32& r) { return Punch({0.16, 230, 95, 0.035, 3800, 1200, 0.022, 0.9, 2100, 0.8, 0.0}, r); }},
        {"punch-5", [](XorShift32& r) { return Punch({0.18, 270, 105, 0.030, 4500, 1500, 0.026, 1.0, 2600, 0.7, 0.1}, r); }},
        // Heavy strikes: big low boom and debris.
        {"punch-8", [](XorShift32& r) { return Punch({0.45, 100, 34, 0.13, 1000, 220, 0.08, 1.2, 650, 0.4, 0.5}, r); }},
        {"punch-9", [](XorShift32& r) { return Punch({0.50, 115, 30, 0.12, 1700, 350, 0.07, 1.0, 950, 0.45, 0.8}, r); }},

        {"hurt-1", [=](XorShift32& r) { return Hurt({0.32, 220, 140, kUh, kUh, 5.0, 0.010, 0.10, 0.15}, r); }},  // "ugh"
        {"hurt-2", [=](XorShift32& r) { return Hurt({0.42, 330, 195, kAh, kOo, 6.0, 0.015, 0.06, 0.05}, r); }},  // "ow"
        {"hurt-3", [=](XorShift32& r) { return Hurt({0.28, 260, 150, kOh, kOo, 0.0, 0.000, 0.35, 0.10}, r); }},  // "oof"
        {"hurt-4", [=](XorShift32& r) { return Hurt({0.50, 380, 230, kAh, kAe, 7.0, 0.025, 0.05, 0.03}, r); }},  // "aah"
        {"hurt-5", [=](XorShift32& r) { return Hurt({0.36, 290, 165, kEh, kUh, 4.0, 0.010, 0.12, 0.45}, r); }},  // rough "eugh"

        // Bullet hit: bright, quick, a faint ricochet ring.
        {"impact-6", [](XorShift32& r) {
             return Impact({0.20, 3200, 1300, 1.2, 0.025, 0.9, 0.05, 3, 190, 0.4, 0.02, 2950, 0.12, 0.05}, r);
         }},
        // Thrown weapon: lower woody knock with a scatter of debris.
        {"impact-7", [](XorShift32& r) {
             return Impact({0.34, 1100, 420, 0.9, 0.05, 0.7, 0.10, 5, 320, 0.9, 0.05, 0.0, 0.0, 0.1}, r);
         }},

        {"pistol-shot-1", [](XorShift32& r) {
             return Shot({0.35, 0.0015, 9000, 700, 0.030, 120, 48, 0.06, 0.8, 1400, 0.12, 0.18}, r);
         }},
        // The heavier gun: longer crack, deeper boom, bigger room.
        {"pistol-shot-2", [](XorShift32& r) {
             return Shot({0.55, 0.0030, 7000, 450, 0.045, 85, 34, 0.10, 1.1, 1000, 0.22, 0.25}, r);
         }},

        // E6 then B6: a bright rising fifth.
        {"collect-04", [](XorShift32&) { return Chime(0.45, 1318.51, 1975.53, 0.085); }},

        // The spray weapon's own looping sound.
        {"flame-loop", [](XorShift32& r) { return FlameLoop(r); }, true},

        // Buttons, rewards claimed, coins paid out.
        {"ui-tap", [](XorShift32& r) { return Tap(r); }},
        {"ui-claim", [](XorShift32&) { return Claim(); }},
        // B5 then E6: the classic coin.
        {"ui-coin", [](XorShift32&) { return Chime(0.35, 987.77, 1318.51, 0.06); }},

        // The match's end: the knock-out, then the player's win or loss.
        {"knock-out", [](XorShift32& r) { return KnockOut(r); }},
        {"match-win", [](XorShift32&) { return MatchWin(); }},
        {"match-lose", [](XorShift32&) { return MatchLose(); }},

        // The menus' music.
        {"music-loop", [](XorShift32& r) { return MusicLoop(r); }, true, true},
    };
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path outDir = argc > 1 ? argv[1] : "assets/Sounds";
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "gen_sounds: cannot create %s: %s\n", outDir.string().c_str(), ec.message().c_str());
        return 1;
    }
    int failures = 0;
    for (const Effect& effect : Effects()) {
        XorShift32 rng(Fnv1a(effect.name));
        Buffer samples = effect.make(rng);
        if (!std::all_of(samples.begin(), samples.end(), [](double s) { return std::isfinite(s); })) {
            // A filter pushed past its limits; writing it out would be a burst of full-scale noise.
            std::fprintf(stderr, "gen_sounds: %s diverged\n", effect.name);
            ++failures;
            continue;
        }
        Finish(samples, !effect.loop, effect.periodic);
        const std::filesystem::path path = outDir / (std::string(effect.name) + ".wav");
        if (!WriteWav(path, samples)) {
            std::fprintf(stderr, "gen_sounds: cannot write %s\n", path.string().c_str());
            ++failures;
            continue;
        }
        std::printf("%s  %.3f s\n", path.string().c_str(), static_cast<double>(samples.size()) / kRate);
    }
    return failures == 0 ? 0 : 1;
}
