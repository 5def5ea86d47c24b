# Shared build settings and the helper that turns a source folder into a module library.

set(FARM_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
set(FARM_SANITIZER_FLAGS)
if(FARM_SANITIZE)
  set(FARM_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${FARM_SANITIZER_FLAGS})
  if(FARM_LIBFUZZER)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  add_link_options(${FARM_SANITIZER_FLAGS})
endif()

# The desktop backend's GL files live beside the headless render model (render/gl_*,
# render/desktop_*) but build only into the backend module, which names them in SOURCES.
set(FARM_BACKEND_SOURCE_REGEX "/engine/render/(gl|desktop)_[^/]*\\.cpp$")

# farm_module(<target> DIR <folder> [EXCLUDE <regex>] [SOURCES ...] [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [PCH ...])
# One static library per module, built from every .cpp in its folder (less the backend
# files above) plus SOURCES. Includes are rooted at src/ ("engine/core/object.h").
function(farm_module target)
  cmake_parse_arguments(M "" "DIR;EXCLUDE" "PUBLIC_DEPS;PRIVATE_DEPS;PCH;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${M_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "${FARM_BACKEND_SOURCE_REGEX}")
  if(M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  list(APPEND sources ${M_SOURCES})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${target} PRIVATE ${FARM_WARNINGS})
  target_link_libraries(${target} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY FARM_LIBS ${target})
  if(M_PCH)
    target_precompile_headers(${target} PRIVATE ${M_PCH})
  endif()
endfunction()
