/*
 * Compiles shader programs, makes textures and framebuffers to render into, and reports GL errors.
 * compileProgram sends both stages through compileStage, and infoLog reads the log of whichever
 * object failed. Framebuffer::ensure builds its colour buffer with makeTargetTexture after freeing
 * the old objects. All of it acts on the current GL context and changes its bindings.
 */
#include "engine/gl/gl_device.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/gl/gl_shaders.h"

namespace farm::gl {
namespace {

// The log a failed compile or link left, read with the object's own pair of queries.
template <class GetIv, class GetLog>
std::string infoLog(GLuint object, GetIv getIv, GetLog getLog) {
  // The reported length counts the closing zero, and is 0 when there is no log; the buffer then
  // still gets one byte. Returning through c_str() cuts the string at that zero.
  GLint len = 0;
  getIv(object, GL_INFO_LOG_LENGTH, &len);
  std::string log(static_cast<size_t>(len > 0 ? len : 1), '\0');
  getLog(object, len, nullptr, log.data());
  return log.c_str();
}

GLuint compileStage(GLenum stage, const char* source, const char* name, std::string& error) {
  GLuint s = glCreateShader(stage);
  // GLSL wants #version before anything else, so it goes in as a string of its own, ahead of a
  // source that may itself start with #define lines.
  const char* parts[] = {shaders::kVersion, source};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    error = std::string(name) + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
            " shader: " + infoLog(s, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint compileProgram(const char* name, const char* vs, const char* fs, std::string& error) {
  GLuint v = compileStage(GL_VERTEX_SHADER, vs, name, error);
  if (!v) return 0;
  GLuint f = compileStage(GL_FRAGMENT_SHADER, fs, name, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are only marked by this; GL frees them when the program goes, so it serves a
  // good and a failed link alike.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = std::string(name) + " program link: " + infoLog(p, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

GLuint makeTargetTexture(GLenum internalFormat, GLenum format, GLenum type, int width, int height) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, type, nullptr);
  // The default minifying filter reads mipmaps, and with a single level the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

#ifndef NDEBUG
void checkGl(const char* where) {
  // glGetError hands back one flag per call, so it is read until none is left.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%04x", e);
    Log::error(std::string("GL error ") + buf + " in " + where);
  }
}
#endif

Framebuffer::~Framebuffer() { release(); }

void Framebuffer::release() {
  // Ids of 0 are skipped, so an empty or already released object makes no GL call.
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteTextures(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  width_ = height_ = 0;
}

bool Framebuffer::ensure(int width, int height) {
  if (fbo_ && width == width_ && height == height_) return true;
  release();
  width_ = width;
  height_ = height;
  color_ = makeTargetTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, width, height);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Leaves the default framebuffer bound, so a caller must bind id() before drawing into this one.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) Log::error("GL framebuffer of " + std::to_string(width) + " x " + std::to_string(height) + " is incomplete");
  return complete;
}

}  // namespace farm::gl
