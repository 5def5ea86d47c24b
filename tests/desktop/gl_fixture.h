// An offscreen GL context, a target framebuffer and a renderer for the GL tests; skips the
// test (with the reason) where EGL's surfaceless platform is not there.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/gl/gl_device.h"
#include "engine/gl/gl_renderer.h"
#include "engine/platform/desktop.h"
#include "engine/platform/egl_offscreen.h"

namespace farm::test {

struct Rgba {
  int r, g, b, a;
};

class GlTest : public testing::Test {
 protected:
  static constexpr int kWidth = 320, kHeight = 240;

  void SetUp() override {
    if (!desktop::offscreenAvailable()) GTEST_SKIP() << "no offscreen GL: EGL's surfaceless platform is missing";
    std::string error;
    context_ = desktop::OffscreenContext::create(error);
    ASSERT_TRUE(context_) << error;
    target_ = std::make_unique<gl::Framebuffer>();
    ASSERT_TRUE(target_->ensure(kWidth, kHeight));
    renderer_ = std::make_unique<gl::GlRenderer>();
    ASSERT_TRUE(renderer_->init(error)) << error;
    renderer_->setTarget(target_->id(), kWidth, kHeight);
  }
  void TearDown() override {
    if (renderer_) renderer_->shutdown();
    renderer_.reset();
    target_.reset();
    context_.reset();
  }
  // Reads the target back; pixel(x, y) is then from the top left.
  void grab() { pixels_ = gl::readTargetPixels(target_->id(), kWidth, kHeight); }
  Rgba pixel(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
  }

  std::unique_ptr<desktop::OffscreenContext> context_;
  std::unique_ptr<gl::Framebuffer> target_;
  std::unique_ptr<gl::GlRenderer> renderer_;
  std::vector<uint8_t> pixels_;
};

}  // namespace farm::test
