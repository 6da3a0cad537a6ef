/*
 * Holds the table of clip recipes and turns a recipe into samples. Small helpers build tones and
 * wrap recipes with variants, gaps and looping; the table is built from them once, and a clip's
 * place in it is its id. Rendering works out the length, adds each tone into one buffer through
 * oscillator, low-pass and envelope, folds the tail of a loop over its head, and last scales the
 * result to the recipe's peak.
 */
#include "platform/audio/ClipBank.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/Clips.h"
#include "platform/core/Random.h"

namespace bg {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kLoopSeam = 0.04f;  // s of tail folded over the head of a loop, so its seam does not click

// Attack and release keep the defaults of Tone (0.002 s and 0.01 s) unless one of the wrappers
// below changes them.
Tone tone(Wave w, float hz0, float hz1, float at, float length, float decay, float gain) {
  Tone t;
  t.wave = w;
  t.startHz = hz0;
  t.endHz = hz1;
  t.at = at;
  t.length = length;
  t.decay = decay;
  t.gain = gain;
  return t;
}

// The zero pitches are harmless: noise does not read the phase, and addTone raises them to 1 Hz
// before it divides.
Tone noise(float at, float length, float decay, float lowpassHz, float gain) {
  Tone t = tone(Wave::Noise, 0.0f, 0.0f, at, length, decay, gain);
  t.lowpassHz = lowpassHz;
  return t;
}

// Like the other wrappers, takes its tone by value and returns the changed copy, so that calls can
// be nested in any order.
Tone filtered(Tone t, float lowpassHz) {
  t.lowpassHz = lowpassHz;
  return t;
}

// The decay is counted from the end of the attack, so a longer attack also moves the fall later.
Tone slowAttack(Tone t, float attack) {
  t.attack = attack;
  return t;
}

Tone wobble(Tone t, float hz, float depth) {
  t.tremoloHz = hz;
  t.tremoloDepth = depth;
  return t;
}

// A tone that runs the whole loop at an even level: the loop's own seam handles the ends.
Tone held(Tone t) {
  t.attack = 0.0f;
  t.decay = 0.0f;
  t.release = 0.0f;
  return t;
}

// Only the view of the name is stored, so the characters behind it must live as long as the
// recipe.
ClipRecipe clip(std::string_view name, float gain, std::vector<Tone> tones) {
  ClipRecipe r;
  r.name = name;
  r.gain = gain;
  r.tones = std::move(tones);
  return r;
}

// The count includes the unshifted clip: 3 variants at 1.5 semitones sound 0, 1.5 and 3 semitones
// up.
ClipRecipe variants(ClipRecipe r, int count, float semitones) {
  r.variants = count;
  r.variantSemitones = semitones;
  return r;
}

ClipRecipe gap(ClipRecipe r, float seconds) {
  r.minGap = seconds;
  return r;
}

// The length set here decides the loop's period; tones that would run past it do not make it
// longer.
ClipRecipe looping(ClipRecipe r, float length) {
  r.loop = true;
  r.loopLength = length;
  return r;
}

// The order of the entries matters: an entry's position is its id and also feeds its noise seed,
// so inserting one in the middle renumbers the clips after it and changes their noise.
std::vector<ClipRecipe> makeClips() {
  using W = Wave;
  std::vector<ClipRecipe> c;
  // Soft and low: it repeats all the time the character walks.
  c.push_back(gap(variants(clip(clip::footstep, 0.3f,
                                {noise(0.0f, 0.08f, 0.022f, 900.0f, 1.0f),
                                 tone(W::Sine, 120.0f, 70.0f, 0.0f, 0.07f, 0.025f, 0.6f)}),
                           3, 1.5f),
                  0.12f));
  // A gap of 0.05 s is exactly three frames at 60 frames a second, the case the slack in
  // AudioSystem::start is there for.
  c.push_back(gap(clip(clip::axeHit, 0.8f,
                       {noise(0.0f, 0.14f, 0.03f, 3200.0f, 1.0f),
                        tone(W::Triangle, 240.0f, 130.0f, 0.0f, 0.16f, 0.06f, 0.9f),
                        tone(W::Sine, 1100.0f, 900.0f, 0.0f, 0.08f, 0.02f, 0.25f)}),
                  0.05f));
  // A creak while it leans, then the crash and the thump of the crown on the ground.
  c.push_back(clip(clip::treeFall, 0.9f,
                   {filtered(wobble(slowAttack(tone(W::Saw, 95.0f, 55.0f, 0.0f, 0.55f, 0.0f, 0.45f), 0.1f), 17.0f, 0.6f), 700.0f),
                    noise(0.45f, 0.7f, 0.22f, 1400.0f, 1.0f),
                    tone(W::Sine, 85.0f, 38.0f, 0.45f, 0.5f, 0.16f, 1.0f)}));
  c.push_back(gap(variants(clip(clip::flowerPick, 0.5f,
                                {tone(W::Sine, 900.0f, 1500.0f, 0.0f, 0.14f, 0.05f, 1.0f),
                                 tone(W::Triangle, 1350.0f, 2250.0f, 0.02f, 0.12f, 0.04f, 0.35f)}),
                           2, 2.0f),
                  0.05f));
  c.push_back(gap(variants(clip(clip::mushroomPick, 0.55f,
                                {tone(W::Sine, 280.0f, 720.0f, 0.0f, 0.12f, 0.05f, 1.0f),
                                 noise(0.0f, 0.04f, 0.012f, 2200.0f, 0.4f)}),
                           2, 2.0f),
                  0.05f));
  // A buzz that rises as the bee is caught, closed by a little pop.
  c.push_back(clip(clip::beeCaught, 0.5f,
                   {filtered(wobble(tone(W::Square, 220.0f, 330.0f, 0.0f, 0.24f, 0.0f, 0.6f), 28.0f, 0.5f), 1800.0f),
                    tone(W::Sine, 600.0f, 1300.0f, 0.2f, 0.09f, 0.035f, 1.0f)}));
  c.push_back(gap(clip(clip::boneHit, 0.6f,
                       {tone(W::Triangle, 1250.0f, 900.0f, 0.0f, 0.06f, 0.015f, 0.8f),
                        noise(0.0f, 0.035f, 0.01f, 5000.0f, 0.6f),
                        tone(W::Sine, 520.0f, 460.0f, 0.0f, 0.09f, 0.03f, 0.7f)}),
                  0.05f));
  // At 60 frames a second 0.04 s is 2.4 frames, so in practice a new start is accepted every third
  // frame.
  c.push_back(gap(variants(clip(clip::pieceArrive, 0.35f, {tone(W::Sine, 1200.0f, 1800.0f, 0.0f, 0.07f, 0.025f, 1.0f)}), 3,
                           2.0f),
                  0.04f));
  // 55 Hz saw and an 11 Hz wobble both fit a whole number of times into the second, so the loop is
  // seamless even before its seam is folded.
  c.push_back(looping(clip(clip::grinderLoop, 0.35f,
                           {held(filtered(wobble(tone(W::Saw, 55.0f, 55.0f, 0.0f, 1.0f, 0.0f, 1.0f), 11.0f, 0.35f), 700.0f)),
                            held(noise(0.0f, 1.0f, 0.0f, 2500.0f, 0.3f))}),
                      1.0f));
  c.push_back(gap(clip(clip::logIntoCauldron, 0.6f,
                       {tone(W::Triangle, 190.0f, 115.0f, 0.0f, 0.13f, 0.05f, 1.0f), noise(0.0f, 0.07f, 0.02f, 800.0f, 0.6f)}),
                  0.06f));
  c.push_back(clip(clip::fireLight, 0.7f,
                   {slowAttack(noise(0.0f, 0.8f, 0.3f, 450.0f, 1.0f), 0.12f), noise(0.05f, 0.5f, 0.12f, 3000.0f, 0.35f),
                    slowAttack(tone(W::Sine, 80.0f, 160.0f, 0.0f, 0.6f, 0.25f, 0.5f), 0.1f)}));
  // Only the noise bed reaches the loop's end and is carried over the seam. The first bubble
  // starts at 0.05 s, after the 0.04 s cross-fade, and the last ends at 1.04 s, so no bubble is
  // cut or blended.
  c.push_back(looping(clip(clip::brewBubble, 0.4f,
                           {held(noise(0.0f, 1.2f, 0.0f, 300.0f, 0.25f)),
                            tone(W::Sine, 250.0f, 600.0f, 0.05f, 0.07f, 0.03f, 1.0f),
                            tone(W::Sine, 320.0f, 700.0f, 0.31f, 0.07f, 0.03f, 0.8f),
                            tone(W::Sine, 220.0f, 540.0f, 0.52f, 0.08f, 0.03f, 0.9f),
                            tone(W::Sine, 300.0f, 660.0f, 0.78f, 0.06f, 0.025f, 0.7f),
                            tone(W::Sine, 260.0f, 620.0f, 0.97f, 0.07f, 0.03f, 0.85f)}),
                      1.2f));
  c.push_back(gap(variants(clip(clip::potionPop, 0.55f,
                                {tone(W::Sine, 400.0f, 1100.0f, 0.0f, 0.1f, 0.04f, 1.0f), noise(0.0f, 0.02f, 0.006f, 6000.0f, 0.3f)}),
                           2, 1.0f),
                  0.05f));
  // Glass on wood: two high partials that ring a little.
  c.push_back(gap(clip(clip::potionOnTable, 0.45f,
                       {tone(W::Sine, 2400.0f, 2400.0f, 0.0f, 0.3f, 0.08f, 1.0f),
                        tone(W::Sine, 3620.0f, 3620.0f, 0.0f, 0.2f, 0.05f, 0.5f),
                        tone(W::Triangle, 300.0f, 200.0f, 0.0f, 0.05f, 0.015f, 0.4f)}),
                  0.05f));
  // The attack takes 0.45 of the 0.65 s and there is no decay, so the sound swells, holds briefly
  // and stops with the short release.
  c.push_back(clip(clip::broomArrive, 0.5f,
                   {slowAttack(noise(0.0f, 0.65f, 0.0f, 1500.0f, 1.0f), 0.45f),
                    slowAttack(tone(W::Sine, 300.0f, 600.0f, 0.0f, 0.65f, 0.0f, 0.25f), 0.45f)}));
  // The reverse of the arrival: full level almost at once, then a decay while the pitch falls.
  c.push_back(clip(clip::broomLeave, 0.5f,
                   {noise(0.0f, 0.65f, 0.25f, 1500.0f, 1.0f), tone(W::Sine, 600.0f, 250.0f, 0.0f, 0.6f, 0.25f, 0.25f)}));
  // The upper partial is 1.5 times the lower one, a fifth above it, and dies away sooner.
  c.push_back(gap(variants(clip(clip::coinDrop, 0.4f,
                                {tone(W::Sine, 1900.0f, 1900.0f, 0.0f, 0.13f, 0.05f, 1.0f),
                                 tone(W::Sine, 2850.0f, 2850.0f, 0.0f, 0.1f, 0.035f, 0.5f)}),
                           3, 1.0f),
                  0.04f));
  // Two notes a fifth apart, in four keys played in turn: a pile picked up rings as a shower.
  c.push_back(gap(variants(clip(clip::coinPick, 0.4f,
                                {tone(W::Sine, 1568.0f, 1568.0f, 0.0f, 0.09f, 0.05f, 0.8f),
                                 tone(W::Sine, 2349.0f, 2349.0f, 0.04f, 0.16f, 0.07f, 1.0f)}),
                           4, 2.0f),
                  0.045f));
  // Twelve semitones, one per step of the progress: the price climbs up a scale as it is paid.
  c.push_back(gap(variants(clip(clip::payTick, 0.35f, {filtered(tone(W::Square, 660.0f, 660.0f, 0.0f, 0.03f, 0.008f, 1.0f), 4000.0f)}),
                           12, 1.0f),
                  0.06f));
  // The second tone starts at 0.06 s and lasts 0.22 s, so it sets the clip's length of 0.28 s.
  c.push_back(clip(clip::areaPop, 0.7f,
                   {tone(W::Sine, 200.0f, 820.0f, 0.0f, 0.16f, 0.06f, 1.0f),
                    tone(W::Triangle, 1200.0f, 2400.0f, 0.06f, 0.22f, 0.07f, 0.45f), noise(0.0f, 0.05f, 0.015f, 4000.0f, 0.4f)}));
  // C, E, G and a held high C, with a fifth under the last.
  c.push_back(clip(clip::levelComplete, 0.7f,
                   {filtered(tone(W::Square, 523.25f, 523.25f, 0.0f, 0.14f, 0.0f, 0.5f), 3000.0f),
                    filtered(tone(W::Square, 659.25f, 659.25f, 0.13f, 0.14f, 0.0f, 0.5f), 3000.0f),
                    filtered(tone(W::Square, 783.99f, 783.99f, 0.26f, 0.14f, 0.0f, 0.5f), 3000.0f),
                    filtered(tone(W::Square, 1046.5f, 1046.5f, 0.39f, 0.8f, 0.45f, 0.55f), 3000.0f),
                    tone(W::Triangle, 783.99f, 783.99f, 0.39f, 0.8f, 0.45f, 0.5f),
                    tone(W::Triangle, 523.25f, 523.25f, 0.39f, 0.8f, 0.45f, 0.4f)}));
  c.push_back(gap(clip(clip::multiplierTap, 0.5f,
                       {tone(W::Sine, 880.0f, 1320.0f, 0.0f, 0.09f, 0.03f, 1.0f),
                        filtered(tone(W::Square, 1760.0f, 1760.0f, 0.0f, 0.05f, 0.015f, 0.2f), 5000.0f)}),
                  0.05f));
  c.push_back(gap(clip(clip::buttonClick, 0.4f,
                       {filtered(tone(W::Square, 1500.0f, 1500.0f, 0.0f, 0.018f, 0.005f, 0.6f), 6000.0f),
                        tone(W::Sine, 700.0f, 600.0f, 0.0f, 0.035f, 0.01f, 1.0f)}),
                  0.05f));
  return c;
}

// Built on the first call and never changed afterwards, so spans and references into it stay valid
// while the program runs.
const std::vector<ClipRecipe>& table() {
  static const std::vector<ClipRecipe> clips = makeClips();
  return clips;
}

// Expects a phase from 0 up to 1, one full period. The random source is drawn from for noise
// alone, one value per sample.
float oscillator(Wave w, float phase, Random& noise) {
  switch (w) {
    case Wave::Sine: return std::sin(kTwoPi * phase);
    // Runs from -1 at phase 0 up to 1 at phase 0.5 and back down.
    case Wave::Triangle: return 1.0f - 4.0f * std::abs(phase - 0.5f);
    case Wave::Square: return phase < 0.5f ? 1.0f : -1.0f;
    case Wave::Saw: return 2.0f * phase - 1.0f;
    case Wave::Noise: return noise.range(-1.0f, 1.0f);
  }
  return 0.0f;
}

float envelope(const Tone& t, float local) {
  float e = 1.0f;
  if (t.attack > 0.0f && local < t.attack) e = local / t.attack;
  else if (t.decay > 0.0f) e = std::exp(-(local - t.attack) / t.decay);
  const float left = t.length - local;
  // The release multiplies whatever level the decay has left, so the tone reaches zero at its end
  // and does not break off with a click.
  if (t.release > 0.0f && left < t.release) e *= std::max(left, 0.0f) / t.release;
  // The wobble only lowers the level: at depth 0.6 it swings between 1 and 0.4.
  if (t.tremoloDepth > 0.0f) e *= 1.0f - t.tremoloDepth * 0.5f * (1.0f + std::sin(kTwoPi * t.tremoloHz * local));
  return e;
}

// Mixes one tone into `out` on top of what is there; samples past the end of the buffer are
// dropped. The variant's pitch scales the low-pass cut-off as well as the oscillator, so for noise
// the cut-off is what carries the shift.
void addTone(std::vector<float>& out, const Tone& t, float pitch, std::uint32_t seed) {
  const float rate = static_cast<float>(ClipBank::kSampleRate);
  const auto first = static_cast<std::size_t>(std::max(0.0f, t.at) * rate);
  const auto count = static_cast<std::size_t>(std::max(0.0f, t.length) * rate);
  Random noise(seed);
  // The pitch glides exponentially: the same ratio per second all the way, as an ear hears a sweep.
  const float hz0 = std::max(t.startHz, 1.0f) * pitch;
  // The floor of 1 Hz keeps the division defined; noise, with 0 Hz at both ends, gets a ratio of
  // 1.
  const float ratio = std::max(t.endHz, 1.0f) / std::max(t.startHz, 1.0f);
  // One-pole low-pass: y += a (x - y), with a from the cut-off.
  const float a = t.lowpassHz > 0.0f ? 1.0f - std::exp(-kTwoPi * t.lowpassHz * pitch / rate) : 1.0f;
  // The phase is summed up sample by sample, so the wave stays continuous while its pitch glides.
  float phase = 0.0f, y = 0.0f;
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const float local = static_cast<float>(i) / rate;
    // From 900 to 1500 Hz the halfway pitch is about 1162 Hz, not 1200, since equal times multiply
    // by equal factors.
    const float hz = hz0 * std::pow(ratio, t.length > 0.0f ? local / t.length : 0.0f);
    const float x = oscillator(t.wave, phase, noise);
    phase += hz / rate;
    // Wrapping keeps the phase in the range the oscillator's shapes need, and keeps float
    // precision over long tones.
    phase -= std::floor(phase);
    // Without a low-pass `a` is 1 and y simply follows x.
    y += a * (x - y);
    // The envelope comes after the filter, so the filter's lag does not soften the attack.
    out[first + i] += y * envelope(t, local) * t.gain;
  }
}

}  // namespace

std::span<const ClipRecipe> ClipBank::clips() { return table(); }

// A linear search in id order; if two clips shared a name, the first would be found.
int ClipBank::find(std::string_view name) {
  const auto& t = table();
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].name == name) return static_cast<int>(i);
  return -1;
}

std::vector<float> ClipBank::render(int id, int variant) {
  const auto& t = table();
  if (id < 0 || static_cast<std::size_t>(id) >= t.size()) return {};
  // The id is raised by one so that clip 0 does not get seed 0; the product wraps around as
  // unsigned arithmetic.
  return render(t[static_cast<std::size_t>(id)], variant, 0x9E3779B9u * static_cast<std::uint32_t>(id + 1));
}

std::vector<float> ClipBank::render(const ClipRecipe& r, int variant, std::uint32_t seed) {
  // A variant out of range plays the nearest one, and a count below 1 is treated as 1.
  variant = std::clamp(variant, 0, std::max(r.variants, 1) - 1);
  // Twelve semitones double the pitch: variant 11 at one semitone each gives a factor of about
  // 1.89, taking 660 Hz to about 1246 Hz.
  const float pitch = std::pow(2.0f, r.variantSemitones * static_cast<float>(variant) / 12.0f);
  float seconds = r.loop ? r.loopLength : 0.0f;
  // A one-shot lasts until its latest tone ends: tones ending at 0.55, 1.15 and 0.95 s make a clip
  // of 1.15 s.
  if (!r.loop)
    for (const Tone& t : r.tones) seconds = std::max(seconds, t.at + t.length);
  seconds = std::clamp(seconds, 0.0f, kMaxSeconds);
  const auto length = static_cast<std::size_t>(seconds * static_cast<float>(kSampleRate));
  const auto seam = r.loop ? static_cast<std::size_t>(kLoopSeam * static_cast<float>(kSampleRate)) : 0;
  // Nothing to render, or a loop no longer than its seam, which would leave no room for the
  // cross-fade.
  if (length == 0 || seam >= length) return {};

  // A loop is rendered a little long; the extra tail is then cross-faded over its head.
  std::vector<float> out(length + seam, 0.0f);
  for (std::size_t k = 0; k < r.tones.size(); ++k) {
    Tone t = r.tones[k];
    // Tones that reach the loop's end are carried on through the extra tail, so the cross-fade has
    // sound to blend; shorter ones end where they are.
    if (r.loop && t.at + t.length >= r.loopLength) t.length += kLoopSeam;
    // Each tone and variant gets its own offset, so two noise layers of one clip do not run
    // through the same values.
    addTone(out, t, pitch, seed + static_cast<std::uint32_t>(k * 7919 + static_cast<std::size_t>(variant) * 104729));
  }
  for (std::size_t i = 0; i < seam; ++i) {
    // At i = 0 the weight is 0, so the loop's first sample is the one that follows its last in the
    // long rendering. The head's own sound then takes over across the seam.
    const float w = static_cast<float>(i) / static_cast<float>(seam);
    out[i] = out[i] * w + out[length + i] * (1.0f - w);
  }
  // The tail goes before the peak is measured, so it has no influence on the loudness.
  out.resize(length);

  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::abs(s));
  // A silent clip is returned as it is, as the scale below would divide by zero.
  if (peak <= 0.0f) return out;
  // The recipe's gain sets the final peak, so tone gains count only relative to each other: a mix
  // peaking at 2 with gain 0.5 is scaled by 0.25.
  const float scale = std::clamp(r.gain, 0.0f, 1.0f) / peak;
  for (float& s : out) s *= scale;
  return out;
}

}  // namespace bg
