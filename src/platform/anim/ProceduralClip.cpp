/*
 * Works out how far a clip moves its objects at a given phase, keeping nothing between calls. The
 * settings are reduced to a Shape, frameOf turns that and a phase into at most three offsets, and
 * Frame::of picks the one for a channel. Reading from a level file lays the kind's defaults down
 * first, then the file's values over them, and then checks the result.
 */
#include "platform/anim/ProceduralClip.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace bg {

namespace {

// The swing's three parts, as shares of the loop.
constexpr float kWindUpEnd = 0.35f;
// A position in the loop, not a duration: the strike lasts 0.60 - 0.35 = 0.25 of it. The swing
// divides by the length of each part, so the two marks must stay in rising order strictly between
// 0 and 1.
constexpr float kStrikeEnd = 0.60f;

// Eases from 0 to 1 with no slope at either end, so joined parts meet without a jerk; 0.25 gives
// 0.0625 * 2.5 = 0.156. Input outside 0..1 is clamped, since the cubic would turn back there.
float smooth(float x) {
  x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  return x * x * (3.0f - 2.0f * x);
}

// angleAxis needs a unit axis, so an axis too short to normalise yields the identity rotation
// instead.
glm::quat turn(const ProceduralClip::Shape& s, float degrees) {
  if (s.noAxis || degrees == 0.0f) return glm::quat(1, 0, 0, 0);
  return glm::angleAxis(glm::radians(degrees), s.unitAxis);
}

}  // namespace

// Resets the whole clip, targets, body and limbs included, so it has to run before any settings
// are read into it.
void ProceduralClip::applyDefaults(ClipKind k) {
  *this = ProceduralClip{};
  kind = k;
  switch (k) {
    case ClipKind::None: break;
    case ClipKind::Walk:
      length = 0.8f;
      axis = {1, 0, 0};
      amplitude = 30.0f;
      bob = 0.06f;
      break;
    case ClipKind::Swing:
      length = 0.8f;
      axis = {0, 1, 0};
      from = 40.0f;
      to = -120.0f;
      break;
    case ClipKind::Shake:
      length = 0.4f;
      axis = {0, 0, 1};
      amplitude = 8.0f;
      vibrations = 3.0f;
      break;
    case ClipKind::Spin:
      length = 1.0f;
      axis = {0, 1, 0};
      turns = 1.0f;
      break;
  }
}

std::size_t ProceduralClip::channelCount() const {
  switch (kind) {
    case ClipKind::None: return 0;
    // The body's channel is counted even when no body is set, which keeps limb i at channel i + 1.
    case ClipKind::Walk: return 1 + limbs.size();
    default: return targets.size();
  }
}

// The channel is not range-checked: it must be below channelCount, so a clip of kind None must not
// be asked.
ObjRef ProceduralClip::channelTarget(std::size_t channel) const {
  if (kind == ClipKind::Walk) return channel == 0 ? body : limbs[channel - 1];
  return targets[channel];
}

bool ProceduralClip::channelMovesPosition(std::size_t channel) const {
  return kind == ClipKind::Walk && channel == 0;
}

bool ProceduralClip::channelTurns(std::size_t channel) const {
  return kind != ClipKind::None && !(kind == ClipKind::Walk && channel == 0);
}

ClipOffset ProceduralClip::evaluate(std::size_t channel, float phase) const { return frameAt(phase).of(channel); }

ProceduralClip::Shape ProceduralClip::shape() const {
  Shape s;
  s.kind = kind;
  const float len = glm::length(axis);
  // Guards the division below; a near-zero axis leaves unitAxis at its default and makes turn
  // ignore it.
  s.noAxis = len < 1e-6f;
  if (!s.noAxis) s.unitAxis = axis / len;
  s.amplitude = amplitude;
  s.bob = bob;
  s.from = from;
  s.to = to;
  s.turns = turns;
  s.vibrations = vibrations;
  return s;
}

ProceduralClip::Frame ProceduralClip::frameAt(float phase) const { return frameOf(shape(), phase); }

ProceduralClip::Frame ProceduralClip::frameOf(const Shape& s, float phase) {
  Frame f;
  f.kind = s.kind;
  const float cycle = glm::two_pi<float>() * phase;
  switch (s.kind) {
    case ClipKind::None: break;
    case ClipKind::Walk: {
      const float wave = std::sin(cycle);
      // The absolute value gives two equal peaks per loop, at phases 0.25 and 0.75, where the sine
      // is 1 and -1.
      f.body.position.y = s.bob * std::abs(wave);
      f.even.rotation = turn(s, 1.0f * s.amplitude * wave);
      f.odd.rotation = turn(s, -1.0f * s.amplitude * wave);
      break;
    }
    case ClipKind::Swing: {
      // The three parts share their end angles, so the arm does not jump between them. With from
      // 40 and to -120, the middle of each part gives 20 degrees at phase 0.175, 40 - 160 * 0.5 =
      // -40 at 0.475, and -60 at 0.8.
      float angle;
      if (phase < kWindUpEnd) {
        angle = s.from * smooth(phase / kWindUpEnd);
      } else if (phase < kStrikeEnd) {
        angle = s.from + (s.to - s.from) * smooth((phase - kWindUpEnd) / (kStrikeEnd - kWindUpEnd));
      } else {
        angle = s.to * (1.0f - smooth((phase - kStrikeEnd) / (1.0f - kStrikeEnd)));
      }
      f.even.rotation = turn(s, angle);
      break;
    }
    case ClipKind::Shake:
      // The last factor fades the wobble to nothing at the loop's end: with amplitude 8 and 3
      // vibrations, phase 0.25 gives 8 * -1 * 0.75 = -6 degrees.
      f.even.rotation = turn(s, s.amplitude * std::sin(cycle * s.vibrations) * (1.0f - phase));
      break;
    // fmod keeps the sign, so negative turns spin backwards: -1 turn at phase 0.25 is -90 degrees.
    case ClipKind::Spin:
      // Whole turns wrap to nothing at the loop's end, so a looping spin has no seam.
      f.even.rotation = turn(s, 360.0f * std::fmod(s.turns * phase, 1.0f));
      break;
  }
  return f;
}

void ProceduralClip::describe(Fields<ProceduralClip>& f) {
  f.field("kind", &ProceduralClip::kind);
  f.field("length", &ProceduralClip::length);
  f.field("targets", &ProceduralClip::targets);
  f.field("body", &ProceduralClip::body);
  f.field("limbs", &ProceduralClip::limbs);
  f.field("axis", &ProceduralClip::axis);
  f.field("amplitude", &ProceduralClip::amplitude);
  f.field("bob", &ProceduralClip::bob);
  f.field("from", &ProceduralClip::from);
  f.field("to", &ProceduralClip::to);
  f.field("turns", &ProceduralClip::turns);
  f.field("vibrations", &ProceduralClip::vibrations);
}

void FieldCodec<ProceduralClip>::read(ProceduralClip& v, const Json& j, LoadContext& cx, const std::string& p) {
  if (!j.is_object()) detail::expected(cx, p, "a clip {\"kind\", <settings>...}", j);
  ClipKind kind = ClipKind::None;
  if (auto k = j.find("kind"); k != j.end()) FieldCodec<ClipKind>::read(kind, *k, cx, p + "/kind");
  // Must come between the two reads: it needs the kind, and it would wipe anything the table had
  // already filled in.
  v.applyDefaults(kind);
  RecordCodec<ProceduralClip>::table().read(&v, j, cx, p);
  if (!(v.length > 0.0f) || !std::isfinite(v.length)) cx.fail(p + "/length", "a clip length above 0 s");
  if (kind != ClipKind::None && kind != ClipKind::Walk && v.targets.empty())
    cx.fail(p + "/targets", "at least one object for the clip to move");
  // The body counts as given when its key is present in the JSON, whereas limbs are judged by the
  // list that was read.
  if (kind == ClipKind::Walk && !j.contains("body") && v.limbs.empty())
    cx.fail(p + "/limbs", "a body or limbs for the walk to move");
}

}  // namespace bg
