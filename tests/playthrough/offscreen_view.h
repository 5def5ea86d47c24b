// What the player sees, for the play-throughs: the scene's cameras drawn offscreen at a
// small size through the desktop renderer (no window), when an EGL context can be had.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/gl/gl_collect.h"
#include "engine/gl/gl_device.h"
#include "engine/gl/gl_renderer.h"
#include "engine/platform/desktop.h"
#include "engine/platform/egl_offscreen.h"
#include "engine/platform/screenshot.h"

namespace farm::test {

// The top enabled camera, drawn offscreen at a small size. FARM_KEEP_SHOTS=dir keeps each
// picture as a PNG there.
class View {
 public:
  View() {
    if (!desktop::offscreenAvailable()) return;
    std::string error;
    context_ = desktop::OffscreenContext::create(error);
    if (!context_) return;
    target_ = std::make_unique<gl::Framebuffer>();
    renderer_ = std::make_unique<gl::GlRenderer>();
    if (!target_->ensure(kWidth, kHeight) || !renderer_->init(error)) {
      renderer_.reset();
      return;
    }
    renderer_->setTarget(target_->id(), kWidth, kHeight);
  }
  ~View() {
    if (renderer_) renderer_->shutdown();
  }
  bool available() const { return renderer_ != nullptr; }

  // The spread of brightness over the 3D view: 0 for a uniform (black) picture.
  int spread(World& w, const std::string& keepAs) {
    gl::SceneFrame frame;
    gl::collectScene(w, frame);
    renderer_->clearTarget();
    renderer_->drawScene(frame);
    const std::vector<uint8_t> px = gl::readTargetPixels(target_->id(), kWidth, kHeight);
    if (const char* dir = std::getenv("FARM_KEEP_SHOTS")) {
      std::string error;
      desktop::writePng(std::string(dir) + "/" + keepAs + ".png", kWidth, kHeight, px, error);
    }
    int lo = 255, hi = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
      const int y = (px[i] * 3 + px[i + 1] * 6 + px[i + 2]) / 10;
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    return hi - lo;
  }

 private:
  static constexpr int kWidth = 320, kHeight = 180;
  std::unique_ptr<desktop::OffscreenContext> context_;
  std::unique_ptr<gl::Framebuffer> target_;
  std::unique_ptr<gl::GlRenderer> renderer_;
};

}  // namespace farm::test
