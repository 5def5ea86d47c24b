# Shared build settings and the helper that turns a source folder into a module library.

option(FARM_WERROR "Warnings are errors (the test build)" OFF)
set(FARM_WARNINGS -Wall -Wextra -Wshadow -Wno-missing-field-initializers)
if(FARM_WERROR)
  list(APPEND FARM_WARNINGS -Werror)
endif()
set(FARM_SANITIZER_FLAGS)
if(FARM_SANITIZE)
  set(FARM_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${FARM_SANITIZER_FLAGS})
  if(FARM_LIBFUZZER)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  add_link_options(${FARM_SANITIZER_FLAGS})
endif()

# farm_module(<target> DIR <folder> [EXCLUDE <regex>] [SOURCES ...] [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [PCH ...])
# One static library per module, built from every .cpp in its folder (less those EXCLUDE
# matches) plus SOURCES. Includes are rooted at src/ ("engine/core/object.h").
function(farm_module target)
  cmake_parse_arguments(M "" "DIR;EXCLUDE" "PUBLIC_DEPS;PRIVATE_DEPS;PCH;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${M_DIR}/*.cpp")
  if(M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  list(APPEND sources ${M_SOURCES})
  add_library(${target} STATIC ${sources})
  # Each module's include root holds only its own folder (as src/<path>, so includes still read
  # "engine/core/object.h"); a module sees the folders of the modules it links and nothing
  # else, so an include that points up the layers fails to build.
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/src" "${M_DIR}")
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${rel}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${M_DIR}" "${root}/${rel}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${root}")
  target_compile_options(${target} PRIVATE ${FARM_WARNINGS})
  target_link_libraries(${target} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY FARM_LIBS ${target})
  if(M_PCH)
    target_precompile_headers(${target} PRIVATE ${M_PCH})
  endif()
endfunction()
