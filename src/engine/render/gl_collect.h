// The collectors that turn a World into what the GL renderer draws each frame: the live
// cameras, lights, mesh renderers and environment (RenderWorld) into a SceneFrame, the
// UI canvases (images, filled images, texts, button looks) into a 2D layer, and the
// immediate-mode GUI pass's draw list into the last 2D layer.
//
// They only read components; the 2D layout is pure, so tests check it without GL (the
// text baker needs a context only to bake atlases).
#pragma once

#include "engine/core/world.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_scene.h"

namespace farm::gl {

class TextBaker;

// Sets the scene collector and adds the UI and GUI layers, in that order.
void installCollectors(GlRenderer& renderer);

void collectScene(World& world, SceneFrame& out);
// `text` may be null: texts are then left out.
void collectCanvases(World& world, Layer2D& out, TextBaker* text);
void collectGuiPass(World& world, Layer2D& out);

}  // namespace farm::gl
