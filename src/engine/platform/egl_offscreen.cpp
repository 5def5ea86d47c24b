/*
 * Makes a GL 3.3 core context current without a window or a surface, through EGL's surfaceless
 * platform. create() goes through display, initialisation, API, config, context and make-current
 * in that order, because later steps need what earlier ones set up. The handles go into an
 * OffscreenContext only once the last step has succeeded.
 */
#include "engine/platform/egl_offscreen.h"

#include <epoxy/egl.h>

namespace farm::desktop {

struct OffscreenContext::Impl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// eglGetError reports the latest EGL call on this thread and resets it, so this has to run before
// another EGL call.
std::string eglErrorText(const char* what) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " (EGL error 0x%04x)", static_cast<unsigned>(eglGetError()));
  return std::string(what) + buf;
}

}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string& error) {
  // A client extension, so it is queried with no display; none exists yet.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (impl->display == EGL_NO_DISPLAY) {
    error = eglErrorText("no surfaceless EGL display");
    return nullptr;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(impl->display, &major, &minor)) {
    error = eglErrorText("eglInitialize failed");
    return nullptr;
  }
  // For failures after eglInitialize: the error text is built first, since eglTerminate would
  // replace the error code.
  auto fail = [&](const char* what) {
    error = eglErrorText(what);
    eglTerminate(impl->display);
    return nullptr;
  };
  // EGL binds OpenGL ES by default, and eglCreateContext makes its context for the bound API.
  if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL cannot bind desktop OpenGL");
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // Finding no match still counts as success with a count of 0, hence both tests.
  if (!eglChooseConfig(impl->display, configAttribs, &config, 1, &count) || count < 1)
    return fail("no EGL config for desktop OpenGL");
  const EGLint contextAttribs[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  impl->context = eglCreateContext(impl->display, config, EGL_NO_CONTEXT, contextAttribs);
  if (impl->context == EGL_NO_CONTEXT) return fail("no GL 3.3 core context from EGL");
  if (!eglMakeCurrent(impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl->context)) {
    eglDestroyContext(impl->display, impl->context);
    return fail("cannot make the EGL context current without a surface");
  }
  std::unique_ptr<OffscreenContext> out(new OffscreenContext());
  out->impl_ = std::move(impl);
  return out;
}

OffscreenContext::~OffscreenContext() {
  if (!impl_) return;
  // EGL puts off destroying a context that is still current, so it is unbound first.
  eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(impl_->display, impl_->context);
  // The display stays initialised: EGL hands out the same one to the next context, and
  // terminating it unloads the driver, which leaves its allocations nameless to leak checks.
  eglReleaseThread();
}

}  // namespace farm::desktop
