// Audio: clips (resource kind "audio"), sources and the listener as components, and the
// Audio service that advances every playing voice and hands them to an output backend.
//
// Time: voices advance with unscaled time, so sounds go on while the game is paused
// (time scale 0), and at `pitch` times the clip's rate: a non-looping clip played at
// pitch p stops length / p seconds after it started. Voices advance at the start of each
// frame (beginFrame) by that frame's unscaled time.
//
// Every play (play() or playOneShot()) logs the event "sound <clip path>" and is kept in
// Audio::plays() (the last kMaxPlays), whichever backend is installed. A source that is
// disabled or on an inactive object does not play (a warning says so); disabling it, or
// deactivating or destroying its object, silences its voices.
//
// Units: seconds, samples per second, linear gains 0..1, metres.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"

namespace farm {

class Registry;

// Mono samples in -1..1. Immutable once made; shared by every user of its path.
class AudioClip : public Asset {
 public:
  static constexpr const char* kAssetKind = "audio";
  AudioClip(int sampleRate, std::vector<float> samples) : sampleRate_(sampleRate), samples_(std::move(samples)) {}

  int sampleRate() const { return sampleRate_; }
  const std::vector<float>& samples() const { return samples_; }
  double length() const { return sampleRate_ > 0 ? static_cast<double>(samples_.size()) / sampleRate_ : 0.0; }

 private:
  int sampleRate_;
  std::vector<float> samples_;
};

enum class Rolloff : int { Logarithmic, Linear };

class AudioSource final : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  bool playOnAwake = true;  // plays `clip` whenever the source goes live
  bool mute = false;
  float volume = 1;        // 0..1
  float pitch = 1;         // playback rate; at <= 0 the voice stands still
  float spatialBlend = 0;  // 0 = flat 2D, 1 = fully attenuated by distance
  Rolloff rolloffMode = Rolloff::Logarithmic;
  float minDistance = 1;    // full volume up to here
  float maxDistance = 500;  // linear: silent from here; logarithmic: no further fall-off

  // Starts `clip` from its beginning (restarting it if it plays). Nothing without a clip.
  void play();
  // Stops the main clip (one-shots play out).
  void stop();
  // Whether the main clip plays (one-shots are not counted; see isPlayingAnything).
  bool isPlaying() const;
  bool isPlayingAnything() const;
  // Seconds into the main clip (0 when stopped).
  double time() const;
  // Plays `oneShot` once over whatever plays, at volume * volumeScale. Nothing without a clip.
  void playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);

  // Distance gain of the roll-off curve alone, 0..1.
  float rolloffGain(float distance) const;

 protected:
  void onLiveChanged(bool live) override;
};

// Where the player hears from (usually on the main camera). The most recently enabled
// one is used; without one, sources sound as if 2D.
class AudioListener final : public Component {
 protected:
  void onLiveChanged(bool live) override;
};

// One sound playing on a source.
struct Voice {
  EntityId source;  // resolves to nullptr once the source is gone
  std::shared_ptr<AudioClip> clip;
  float volumeScale = 1;  // the one-shot's scale; 1 for the main clip
  double position = 0;    // seconds into the clip
  bool oneShot = false;
};

struct PlayRecord {
  long long frame = 0;  // frame in scene
  std::string clip;     // clip path
  std::string source;   // source object path
  bool oneShot = false;
  float volume = 1;  // source volume times the one-shot scale
};

// Output: the headless build has none (plays are still recorded); the desktop build mixes
// the voices to the sound device (sdl_audio.h).
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Once per frame, after voices advanced: turn the live voices into sound.
  virtual void mix(class Audio& audio, double seconds) = 0;
};

class Audio final : public Subsystem {
 public:
  static constexpr size_t kMaxPlays = 4096;

  // The world's audio service, added (headless) on first use.
  static Audio& of(World& world);

  void setBackend(std::unique_ptr<AudioBackend> backend) { backend_ = std::move(backend); }
  AudioBackend* backend() const { return backend_.get(); }
  float masterVolume() const { return master_; }
  void setMasterVolume(float v);  // clamped to 0..1

  // What was heard: plays started while the master volume is 0 are left out.
  const std::deque<PlayRecord>& plays() const { return plays_; }
  void clearPlays() { plays_.clear(); }
  const std::vector<Voice>& voices() const { return voices_; }
  AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.back(); }
  // The gain a voice's source gets now: master x volume x scale x distance (listener).
  float gainOf(const Voice& voice) const;

  void beginFrame(World& world) override;

 private:
  friend class AudioSource;
  friend class AudioListener;
  void start(AudioSource& source, std::shared_ptr<AudioClip> clip, float scale, bool oneShot);
  void stopSource(const AudioSource& source, bool mainOnly);
  const Voice* mainVoice(const AudioSource& source) const;
  void advance(double seconds);
  void record(const AudioSource& source, const AudioClip& clip, float volume, bool oneShot);

  std::unique_ptr<AudioBackend> backend_;
  float master_ = 1;
  std::vector<Voice> voices_;
  std::deque<PlayRecord> plays_;
  std::vector<AudioListener*> listeners_;
};

// AudioSource, AudioListener with their fields.
void registerAudioTypes(Registry& registry);

}  // namespace farm
