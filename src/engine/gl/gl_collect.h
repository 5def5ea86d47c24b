// The collectors that turn a World into what the GL renderer draws each frame: the live
// cameras, lights, mesh renderers and environment (RenderWorld) into a SceneFrame, the
// UI canvases (images, filled images, texts, button looks) into a 2D layer, and the
// immediate-mode GUI pass's draw list and the notice line into the last 2D layers.
//
// They only read components; the 2D layout is pure, so tests check it without GL (the
// text baker needs a context only to bake atlases).
#pragma once

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/gl_scene.h"

namespace farm::gl {

class TextBaker;

// A small label drawn at the top right of the element at `path` while it is active.
struct KeyHint {
  std::string path;
  std::string label;
};

// Sets the scene collector and adds the UI, key hint, GUI and notice layers, in that order.
// The key hints are the labels of the World's key shortcuts (ui::KeyShortcuts), if any.
void installCollectors(GlRenderer& renderer);
// One hint per path of each labelled row of the World's key shortcuts.
std::vector<KeyHint> keyHintsOf(World& world);

// `detail` scales the reach of LodGroups' detailed side (the renderer's detail setting).
void collectScene(World& world, SceneFrame& out, float detail = 1);
// The live particles, appended to out.draws (collectScene calls it).
void collectParticles(World& world, SceneFrame& out);
// `text` may be null: texts are then left out.
void collectCanvases(World& world, Layer2D& out, TextBaker* text);
void collectGuiPass(World& world, Layer2D& out);
void collectKeyHints(World& world, Layer2D& out, TextBaker& text, const std::vector<KeyHint>& hints);
// The notice line (engine/ui/notice.h) on its band, over everything else.
void collectNotice(World& world, Layer2D& out, TextBaker& text);

}  // namespace farm::gl
