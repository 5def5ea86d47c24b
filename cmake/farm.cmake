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

# farm_module(<target> DIR <folder> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [PCH ...])
# One static library per module, built from every .cpp in its folder. Includes are
# rooted at src/ ("engine/core/object.h").
function(farm_module target)
  cmake_parse_arguments(M "" "DIR" "PUBLIC_DEPS;PRIVATE_DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${M_DIR}/*.cpp")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${target} PRIVATE ${FARM_WARNINGS})
  target_link_libraries(${target} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY FARM_LIBS ${target})
  if(M_PCH)
    target_precompile_headers(${target} PRIVATE ${M_PCH})
  endif()
endfunction()
