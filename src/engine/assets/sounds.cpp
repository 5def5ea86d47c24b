// Synthesised clips. Loops use whole numbers of cycles over their length so they join
// without a click; one-shots fade in and out over a few milliseconds for the same reason.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "engine/assets/assets.h"
#include "engine/audio/audio.h"

namespace farm {
namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

struct Rng {  // fixed seed: the same clip every run
  uint32_t state;
  float next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

using Signal = std::function<double(double t)>;

std::vector<float> render(double seconds, const Signal& f, bool loops, double peak = 0.8) {
  const size_t n = static_cast<size_t>(std::lround(seconds * kRate));
  std::vector<float> out(n);
  double maxAbs = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = f(t);
    if (!loops) {
      const double fade = 0.003;
      v *= std::min({1.0, t / fade, (seconds - t) / fade});
    }
    out[i] = static_cast<float>(v);
    maxAbs = std::max(maxAbs, std::abs(v));
  }
  if (maxAbs > 0)
    for (float& s : out) s = static_cast<float>(s * peak / maxAbs);
  return out;
}

// A level's first frame makes its clips afresh (the cache is trimmed between scenes), a
// dozen sines a sample for seconds of sound: std::sin made that frame cost milliseconds.
// One cycle in a table, read with linear steps, is within 1e-7 of it: below a float
// sample's own rounding.
constexpr int kSineSteps = 8192;

double sine(double hz, double t) {
  static const std::vector<double> table = [] {
    std::vector<double> v(kSineSteps + 1);
    for (int i = 0; i <= kSineSteps; ++i) v[static_cast<size_t>(i)] = std::sin(kTau * i / kSineSteps);
    return v;
  }();
  const double cycles = hz * t;
  const double at = (cycles - std::floor(cycles)) * kSineSteps;
  const int i = std::min(static_cast<int>(at), kSineSteps - 1);
  const double f = at - i;
  return table[static_cast<size_t>(i)] + (table[static_cast<size_t>(i) + 1] - table[static_cast<size_t>(i)]) * f;
}
double decay(double t, double perSecond) { return std::exp(-perSecond * t); }

// A bell-ish note: fundamental with a bright overtone, struck and decaying.
double note(double hz, double t, double rate) {
  if (t < 0) return 0;
  return (sine(hz, t) + 0.35 * sine(hz * 2, t) + 0.15 * sine(hz * 3, t)) * decay(t, rate);
}

std::vector<float> win() {
  const double notes[] = {523.25, 659.25, 783.99, 1046.5};
  return render(
      1.6,
      [&](double t) {
        double v = 0;
        for (int i = 0; i < 4; ++i) v += note(notes[i], t - 0.3 * i, i == 3 ? 2.5 : 6.0);
        return v;
      },
      false);
}

std::vector<float> click() {
  Rng rng{7};
  return render(
      0.06, [&](double t) { return (0.7 * sine(1800, t) + 0.3 * rng.next()) * decay(t, 90); }, false);
}

std::vector<float> crash() {
  Rng rng{42};
  double low = 0;
  return render(
      0.9,
      [&](double t) {
        low += 0.08 * (rng.next() - low);  // one-pole low pass: a crunch, not hiss
        const double crunch = (0.6 * low * 6 + 0.25 * rng.next()) * decay(t, 5);
        const double thud = sine(55 + 40 * decay(t, 12), t) * decay(t, 7);
        return crunch + thud;
      },
      false);
}

std::vector<float> star() {
  return render(
      0.5, [](double t) { return note(1318.5, t, 7) + 0.7 * note(1760, t - 0.07, 8); }, false);
}

std::vector<float> jointBeep() {
  return render(
      0.25,
      [](double t) {
        if (t < 0.11) return sine(880, t);
        if (t < 0.13) return 0.0;
        return sine(1320, t);
      },
      false);
}

std::vector<float> crane() {
  // 1 s loop: every frequency a whole number of hertz.
  return render(
      1.0,
      [](double t) {
        const double whine = sine(220, t) + 0.5 * sine(440, t) + 0.25 * sine(661, t);
        return whine * (0.8 + 0.2 * sine(6, t)) + 0.3 * sine(55, t);
      },
      true, 0.5);
}

std::vector<float> typeTick() {
  Rng rng{3};
  return render(
      0.03, [&](double t) { return (rng.next() * 0.6 + 0.4 * sine(3000, t)) * decay(t, 200); }, false, 0.6);
}

std::vector<float> beep() {
  return render(
      0.2, [](double t) { return sine(1000, t) * std::min(1.0, (0.2 - t) / 0.02); }, false, 0.6);
}

std::vector<float> engine() {
  // 0.5 s loop at idle: 60 Hz firing with harmonics, pulsing 10 times a second.
  return render(
      0.5,
      [](double t) {
        const double tone = sine(60, t) + 0.6 * sine(120, t) + 0.35 * sine(180, t) + 0.15 * sine(240, t);
        return tone * (0.75 + 0.25 * sine(10, t));
      },
      true, 0.6);
}

struct Made {
  SoundInfo info;
  std::vector<float> (*make)();
};

const std::vector<Made>& table() {
  static const std::vector<Made> t{
      {{"Sounds/win", 1.6, false}, win},
      {{"Sounds/ButtonClick", 0.06, false}, click},
      {{"Sounds/crash", 0.9, false}, crash},
      {{"Sounds/starSound", 0.5, false}, star},
      {{"Sounds/jointBeep", 0.25, false}, jointBeep},
      {{"Sounds/Crane", 1.0, true}, crane},
      {{"Sounds/type", 0.03, false}, typeTick},
      {{"Sounds/beep", 0.2, false}, beep},
      {{"Sounds/Engine", 0.5, true}, engine},
  };
  return t;
}

}  // namespace

const std::vector<SoundInfo>& madeSounds() {
  static const std::vector<SoundInfo> list = [] {
    std::vector<SoundInfo> v;
    for (const auto& m : table()) v.push_back(m.info);
    return v;
  }();
  return list;
}

std::shared_ptr<AudioClip> synthesizeClip(std::string_view path) {
  for (const auto& m : table())
    if (m.info.path == path) return std::make_shared<AudioClip>(kRate, m.make());
  return nullptr;
}

}  // namespace farm
