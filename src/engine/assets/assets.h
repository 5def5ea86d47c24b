// Made assets: every sound, texture and sprite the game loads by path is synthesised or
// drawn here, lazily, on its first load (Resources caches it, so one path is one object).
// No files are read. An unknown sound path gives nullptr, and Resources logs an error
// naming it; an unknown picture path gives a 64 x 64 checker placeholder with a warning
// naming it (a missing picture should show, not stop a scene).
//
// Sounds (kind "audio"; mono, 44100 Hz; lengths in seconds):
//   Sounds/win         1.60  rising four-note jingle
//   Sounds/ButtonClick 0.06  short click
//   Sounds/crash       0.90  noise burst with a low thud
//   Sounds/starSound   0.50  bright chime
//   Sounds/jointBeep   0.25  two-tone beep (trailer hitched)
//   Sounds/Crane       1.00  hydraulic whine, seamless loop
//   Sounds/type        0.03  typing tick
//   Sounds/beep        0.20  plain beep
//   Sounds/Engine      0.50  engine hum at idle, seamless loop; pitch it by rpm
//
// Pictures (kind "texture", and kind "sprite" covering the whole texture of the same
// path; RGBA8, rows bottom up; width x height in pixels):
//   steering                                   168 x 168  steering wheel
//   Controls/Accelerator, Controls/Brake       96 x 160   pedals
//   Controls/Handbrake                         96 x 96
//   Controls/JoystickBase, Controls/JoystickKnob   128 x 128, 64 x 64
//   Buttons/Camera, Buttons/Lights, Buttons/Pause, Buttons/Play, Buttons/Resume,
//   Buttons/Restart, Buttons/Next, Buttons/Menu, Buttons/Back    96 x 96
//   Stars/Star, Stars/StarEmpty                64 x 64
//   Icons/Lock                                 64 x 64
//   Dialogs/Frame                              400 x 260  dialog panel
//   Dialogs/crashed, Dialogs/Success, Dialogs/GameOver, Dialogs/Pause   256 x 96 banners
//   Help/Red, Help/Yellow, Help/Green          64 x 160   signal light: the lit lamp
//   Help/Camera, Help/Throttle, Help/Swing, Help/Boom, Help/Arm, Help/Bucket
//                                              128 x 128  the tutorial's instruction pictures
//                                              differs by position (top, middle, bottom)
//                                              and shape (disc, triangle, square)
//   Arrows/Up, Arrows/Down, Arrows/Left, Arrows/Right, Arrows/Guide   64 x 64
//   UI/White                                   4 x 4      plain white (fills, tints)
//   UI/Panel                                   64 x 64    rounded panel
//   Textures/Ground, Textures/Grass, Textures/Road, Textures/Soil, Textures/Sand,
//   Textures/Dirt                              128 x 128, tileable
//
// Animation clips (kind "animation"), for a four-legged rig whose object has the children
// "Leg FL", "Leg FR", "Leg BL", "Leg BR" (pivots at the hips), "Head" (at the neck) and
// "Tail" (at its root); they turn those joints only, so any size of animal can use them:
//   Animals/walk   "walk"  0.8 s loop  diagonal legs swing +-24 degrees, head nods, tail lifts
//   Animals/idle   "idle"  4.0 s loop  legs straight, head down to graze and up, tail swishes
//
// Generation is deterministic (fixed seeds), so screenshots and hashes are stable.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace farm {

class Resources;
class AudioClip;
class AnimationClip;

struct SoundInfo {
  std::string path;
  double seconds;
  bool loops;
};
struct PictureInfo {
  std::string path;
  int width;
  int height;
};

// The tables above.
const std::vector<SoundInfo>& madeSounds();
const std::vector<PictureInfo>& madePictures();

// A new clip for `path`, or nullptr for an unknown one.
std::shared_ptr<AudioClip> synthesizeClip(std::string_view path);

struct ClipInfo {
  std::string path;
  std::string name;
};
// The animation clips above.
const std::vector<ClipInfo>& madeClips();
// A new animation clip for `path`, or nullptr for an unknown one.
std::shared_ptr<AnimationClip> makeClip(std::string_view path);

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, rows bottom up
};
// The picture for `path`, or nullopt for an unknown one.
std::optional<Picture> drawPicture(std::string_view path);

// Installs the "audio", "texture", "sprite" and "animation" factories (replacing the UI module's
// placeholders; call after ui::installUi or registerUiResources), and
// the render module's "mesh" and "material" kinds.
void registerAssetResources(Resources& resources);

}  // namespace farm
