// First-commit stubs: real bodies follow.
#include "engine/assets/assets.h"
#include "engine/audio/audio.h"

namespace farm {
// The result is a reference, so the empty list is a static that outlives the call.
const std::vector<SoundInfo>& madeSounds() { static std::vector<SoundInfo> v; return v; }
const std::vector<PictureInfo>& madePictures() { static std::vector<PictureInfo> v; return v; }
// Null is also what sounds.cpp returns for a path it can't find.
std::shared_ptr<AudioClip> synthesizeClip(std::string_view) { return nullptr; }
std::optional<Picture> drawPicture(std::string_view) { return std::nullopt; }
void registerAssetResources(Resources&) {}
}  // namespace farm
