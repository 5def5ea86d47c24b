// GL helpers private to the renderer (only the GL files include this):
// program compilation with readable errors, framebuffers, error checks in debug builds.
#pragma once

#include "engine/gl/gl_api.h"

#include <string>

namespace farm::gl {

// Compiles and links; 0 with the stage's log in `error` (prefixed by `name`) on failure.
GLuint compileProgram(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error);

// A texture to render into and sample from: one level, linear, clamped at the edges.
GLuint makeTargetTexture(GLenum internalFormat, GLenum format, GLenum type, int width, int height);

// Logs GL errors raised since the last check, naming `where`. Free in release builds.
#ifndef NDEBUG
void checkGl(const char* where);
#else
inline void checkGl(const char*) {}
#endif

// A colour + depth framebuffer object. The colour buffer is a texture so it can be blitted
// or sampled; sizes are pixels.
class Framebuffer {
 public:
  Framebuffer() = default;
  ~Framebuffer();
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;
  // (Re)creates at this size; a no-op when the size is unchanged. False if incomplete.
  bool ensure(int width, int height);
  void release();
  GLuint id() const { return fbo_; }
  GLuint colorTexture() const { return color_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace farm::gl
