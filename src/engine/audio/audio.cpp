/*
 * Keeps track of which clips are sounding and how far each has played. A playing sound is a Voice
 * in the world's Audio object, tied to its source by id, and a source's play, stop and query
 * methods work on that shared list. Once a frame, beginFrame moves the voices on, drops the
 * finished ones and then hands the rest to the backend if there is one. Without a backend, voices
 * still advance and end on time.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace farm {
namespace {
// Clock sums of 1/60 s land a hair below round lengths; count those as reached.
constexpr double kEndEpsilon = 1e-9;

bool canPlay(const AudioSource& s, const AudioClip* clip) {
  if (!clip) return false;
  if (!s.isActiveAndEnabled()) {
    Log::warning("audio source on \"" + s.gameObject().path() + "\" is disabled or inactive: not playing \"" + clip->path() +
                 "\"");
    return false;
  }
  return true;
}
}  // namespace

// ---------------------------------------------------------------- AudioSource

void AudioSource::play() {
  if (!canPlay(*this, clip.get())) return;
  Audio::of(world()).start(*this, clip, 1, false);
}

// Ends the main voice but lets one-shots ring out. Looking Audio up with get, not Audio::of, means
// that stopping never creates it.
void AudioSource::stop() {
  if (auto* a = world().get<Audio>()) a->stopSource(*this, true);
}

bool AudioSource::isPlaying() const {
  auto* a = world().get<Audio>();
  return a && a->mainVoice(*this);
}

// Counts one-shots too, which isPlaying leaves out.
bool AudioSource::isPlayingAnything() const {
  auto* a = world().get<Audio>();
  if (!a) return false;
  for (const Voice& v : a->voices())
    if (v.source == id()) return true;
  return false;
}

double AudioSource::time() const {
  auto* a = world().get<Audio>();
  const Voice* v = a ? a->mainVoice(*this) : nullptr;
  return v ? v->position : 0.0;
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!canPlay(*this, oneShot.get())) return;
  Audio::of(world()).start(*this, std::move(oneShot), volumeScale, true);
}

// With minDistance 2 and maxDistance 10, a distance of 6 gives 0.5 in Linear mode and 2/6, about
// 0.33, otherwise. Past 10, Linear is silent while the other curve holds at 0.2. The floor on lo
// keeps the divisor above zero.
float AudioSource::rolloffGain(float distance) const {
  const float lo = std::max(minDistance, 1e-4f);
  const float hi = std::max(maxDistance, lo);
  if (distance <= lo) return 1;
  if (rolloffMode == Rolloff::Linear) {
    if (distance >= hi || hi <= lo) return 0;
    return 1 - (distance - lo) / (hi - lo);
  }
  return lo / std::min(distance, hi);
}

void AudioSource::onLiveChanged(bool live) {
  if (live) {
    if (playOnAwake && clip) play();
  } else if (auto* a = world().get<Audio>()) {
    // Unlike stop(), this cuts the source's one-shots as well.
    a->stopSource(*this, false);
  }
}

void AudioListener::onLiveChanged(bool live) {
  if (live) {
    Audio::of(world()).listeners_.push_back(this);
  } else if (auto* a = world().get<Audio>()) {
    auto& l = a->listeners_;
    // The list holds plain pointers, so a listener must leave it before it goes away.
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
}

// ---------------------------------------------------------------- Audio

Audio& Audio::of(World& world) {
  if (auto* a = world.get<Audio>()) return *a;
  return world.add(std::make_unique<Audio>());
}

void Audio::setMasterVolume(float v) {
  // NaN would pass straight through clamp and spoil every gain computed from it.
  if (!std::isfinite(v)) return;
  master_ = std::clamp(v, 0.0f, 1.0f);
}

void Audio::record(const AudioSource& source, const AudioClip& clip, float volume, bool oneShot) {
  Log::event("sound", Log::escape(clip.path()));
  plays_.push_back({source.world().time().frameInScene(), clip.path(), source.gameObject().path(), oneShot, volume});
  while (plays_.size() > kMaxPlays) plays_.pop_front();
}

void Audio::start(AudioSource& source, std::shared_ptr<AudioClip> clip, float scale, bool oneShot) {
  // Clearing the old main voice first keeps at most one per source, which mainVoice relies on;
  // one-shots may overlap freely.
  if (!oneShot) stopSource(source, true);
  // The record is what a player hears: nothing with the master volume at 0. The voice still
  // starts, so a loop is heard once the volume comes back up.
  if (master_ > 0) record(source, *clip, source.volume * scale, oneShot);
  // Only the scale is stored: gainOf reads the source's volume afresh, so later changes reach a
  // voice already playing.
  voices_.push_back({source.id(), std::move(clip), scale, 0.0, oneShot});
}

void Audio::stopSource(const AudioSource& source, bool mainOnly) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [&](const Voice& v) { return v.source == source.id() && (!mainOnly || !v.oneShot); }),
                voices_.end());
}

// The pointer is good only until voices_ next changes.
const Voice* Audio::mainVoice(const AudioSource& source) const {
  for (const Voice& v : voices_)
    if (v.source == source.id() && !v.oneShot) return &v;
  return nullptr;
}

void Audio::advance(double seconds) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [&](Voice& v) {
                                 auto* s = static_cast<AudioSource*>(Entity::resolve(v.source));
                                 if (!s) return true;
                                 const double length = v.clip->length();
                                 // A zero length would leave fmod below without a valid divisor.
                                 if (length <= 0) return true;
                                 // A negative pitch counts as 0, which holds the voice in place
                                 // without ending it.
                                 v.position += seconds * std::max(0.0, static_cast<double>(s->pitch));
                                 if (v.position + kEndEpsilon < length) return false;
                                 if (v.oneShot || !s->loop) return true;
                                 // Keeps the overshoot so the loop stays in time: 0.52 s into a
                                 // 0.5 s clip resumes at 0.02 s.
                                 v.position = std::fmod(v.position, length);
                                 return false;
                               }),
                voices_.end());
}

float Audio::gainOf(const Voice& voice) const {
  auto* s = static_cast<AudioSource*>(Entity::resolve(voice.source));
  if (!s || s->mute) return 0;
  float g = master_ * std::max(s->volume, 0.0f) * voice.volumeScale;
  if (AudioListener* l = listener(); l && s->spatialBlend > 0) {
    const float d = glm::length(s->transform().position() - l->transform().position());
    const float blend = std::clamp(s->spatialBlend, 0.0f, 1.0f);
    g *= (1 - blend) + blend * s->rolloffGain(d);
  }
  return g;
}

void Audio::beginFrame(World& world) {
  // Unscaled time keeps sounds running at normal speed when game time is slowed or paused.
  const double dt = world.time().unscaledDeltaTime();
  advance(dt);
  if (backend_) backend_->mix(*this, dt);
}

// ---------------------------------------------------------------- registration

void registerAudioTypes(Registry& r) {
  r.add<AudioSource>("AudioSource")
      .field("clip", &AudioSource::clip)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .enumField("rolloffMode", &AudioSource::rolloffMode, {{"Logarithmic", 0}, {"Linear", 1}})
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .method("Play", &AudioSource::play)
      .method("Stop", &AudioSource::stop);
  r.add<AudioListener>("AudioListener");
}

}  // namespace farm
