// A GL 3.3 core context with no window and no X server: EGL's surfaceless platform (Mesa).
// The context is current on the calling thread from create() until destruction; the
// caller draws into a framebuffer object of its own (gl_target.h).
#pragma once

#include <memory>
#include <string>

namespace farm::desktop {

class OffscreenContext {
 public:
  // nullptr, with the reason in `error`, when EGL or the context is not available.
  static std::unique_ptr<OffscreenContext> create(std::string& error);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

 private:
  OffscreenContext() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace farm::desktop
