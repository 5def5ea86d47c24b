# The browser build (emcmake): the libraries come from build/web-deps (scripts/web-deps.sh),
# compiled for wasm from Debian's sources, under the target names the desktop's lookups give.
set(FARM_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "wasm SDL2, Bullet, SQLite and stb")
if(NOT EXISTS "${FARM_WEB_DEPS}/.stamp-sdl2")
  message(FATAL_ERROR "no wasm libraries in ${FARM_WEB_DEPS}: run scripts/web-deps.sh (scripts/build.sh web does)")
endif()

function(farm_web_lib target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${ARGN})
    list(APPEND libs "${FARM_WEB_DEPS}/lib/lib${l}.a")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${FARM_WEB_DEPS}/include"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

farm_web_lib(PkgConfig::SDL2 SDL2)
set_property(TARGET PkgConfig::SDL2 APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${FARM_WEB_DEPS}/include/SDL2")
farm_web_lib(PkgConfig::BULLET BulletDynamics BulletCollision LinearMath)
set_property(TARGET PkgConfig::BULLET APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${FARM_WEB_DEPS}/include/bullet")
farm_web_lib(PkgConfig::STB stb)
set_property(TARGET PkgConfig::STB APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${FARM_WEB_DEPS}/include/stb")
farm_web_lib(SQLite::SQLite3 sqlite3)
farm_web_lib(nlohmann_json::nlohmann_json)
farm_web_lib(glm::glm)

# C++ exceptions carry scene faults; the browser's own exception handling is far cheaper
# than emulating it in JavaScript.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Its libc++ has only <experimental/coroutine> (core/coroutine.h chooses), which warns on
# every co_await that it is to be removed in a later LLVM than this one.
add_compile_options(-Wno-deprecated-experimental-coroutine)
