// The coroutine library names the routines use. Older libc++ (emscripten's) ships them only
// under <experimental/coroutine>; the compiler looks for them where the header is.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace farm::co {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace farm::co
#else
#include <experimental/coroutine>
namespace farm::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace farm::co
#endif
