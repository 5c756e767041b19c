# Settings of the browser build, included by the top-level CMakeLists.txt when the compiler is
# emscripten's. Nothing is downloaded: the C++ runtime is the prebuilt one Debian's emscripten
# ships, and the three libraries the game needs besides it are header-only and taken from
# Debian's own packages (nlohmann-json3-dev, libfmt-dev, libcli11-dev).

set(JOLLOP_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(JOLLOP_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(JOLLOP_BUILD_FRONTEND OFF CACHE BOOL "" FORCE)

# The host's /usr/include cannot be put on the include path whole (its C library headers
# would shadow emscripten's), so the library folders are linked into a folder of their own.
set(JOLLOP_HOST_INCLUDE_DIR "/usr/include" CACHE PATH "Where Debian's header-only libraries are installed")
set(_web_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_web_headers})
foreach(_lib nlohmann fmt CLI)
  if(NOT EXISTS ${JOLLOP_HOST_INCLUDE_DIR}/${_lib})
    message(FATAL_ERROR "${JOLLOP_HOST_INCLUDE_DIR}/${_lib} is missing: run scripts/bootstrap")
  endif()
  file(CREATE_LINK ${JOLLOP_HOST_INCLUDE_DIR}/${_lib} ${_web_headers}/${_lib} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${_web_headers})
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${_web_headers})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${_web_headers})
add_library(Threads::Threads INTERFACE IMPORTED)

# The game throws and catches C++ exceptions (bad data, failed ciphers), and its timed routines
# hand control from one coroutine to the next, which WebAssembly does with tail calls.
# Emscripten's C++ library of this release has the coroutine support under <experimental/>;
# the folder below gives it the standard header name.
# Only those required hand-overs may be tail calls: this compiler's WebAssembly back end also
# turns ordinary calls in tail position into tail calls when they pass a struct by value, and
# frees the caller's stack copy of that struct before the callee reads it (every button
# picture came out in one wrong colour). -fno-optimize-sibling-calls keeps the rest plain.
add_compile_options(-fexceptions -mtail-call -fno-optimize-sibling-calls -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -mtail-call)
include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/include)
