# The browser build's libraries: static WebAssembly archives that
# scripts/web-deps builds from Debian's source packages into one prefix
# (ORNALY_WEB_DEPS). Each becomes the same dep::<name> target the desktop
# build makes from its system packages, so the areas link by name only.
set(ORNALY_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Prefix built by scripts/web-deps")
if(NOT EXISTS "${ORNALY_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "No browser libraries in ${ORNALY_WEB_DEPS}: run scripts/web-deps first")
endif()

function(ornaly_web_lib name)
  add_library(dep_${name} INTERFACE)
  foreach(archive IN LISTS ARGN)
    target_link_libraries(dep_${name} INTERFACE "${ORNALY_WEB_DEPS}/lib/${archive}")
  endforeach()
  target_include_directories(dep_${name} SYSTEM INTERFACE "${ORNALY_WEB_DEPS}/include")
  add_library(dep::${name} ALIAS dep_${name})
endfunction()

# Link order: a library before the ones it builds on.
ornaly_web_lib(sdl2_image libSDL2_image.a)
ornaly_web_lib(sdl2_ttf libSDL2_ttf.a)
ornaly_web_lib(sdl2_mixer libSDL2_mixer.a)
ornaly_web_lib(png libpng16.a)
ornaly_web_lib(freetype libfreetype.a)
ornaly_web_lib(sdl2 libSDL2.a libz.a)
ornaly_web_lib(sodium libsodium.a)
ornaly_web_lib(sqlite3 libsqlite3.a)
ornaly_web_lib(rapidjson)
# SDL's headers first, ahead of the SDL headers Emscripten itself carries.
target_include_directories(dep_sdl2 BEFORE INTERFACE "${ORNALY_WEB_DEPS}/include/SDL2")
target_include_directories(dep_freetype INTERFACE "${ORNALY_WEB_DEPS}/include/freetype2")
target_compile_definitions(dep_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)

# The page runs on one thread; nothing to link for threads or dlopen.
if(NOT TARGET Threads::Threads)
  add_library(Threads::Threads INTERFACE IMPORTED)
endif()

# What the toolchain's libraries lack (cmake/web/Compat.h), in every file.
add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/web/Compat.h")
# Clang warns of what the code writes on purpose (concatenated literals, the
# branch-free card rules) and of RapidJSON's iterators under C++20.
target_compile_options(ornaly_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-string-concatenation
  -Wno-bitwise-conditional-parentheses -Wno-bitwise-instead-of-logical -Wno-ambiguous-reversed-operator>)
