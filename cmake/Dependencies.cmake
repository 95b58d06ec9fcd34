# Third-party libraries, all from Debian 12 packages (scripts/setup installs them).
# Each becomes an imported target named dep::<name> so areas link by name only.
# The browser build takes the same libraries built for WebAssembly instead.
if(EMSCRIPTEN)
  include(WebDependencies)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(ornaly_pkg name module)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(dep::${name} ALIAS PkgConfig::${name})
endfunction()

ornaly_pkg(sdl2 sdl2)
ornaly_pkg(sdl2_image SDL2_image)
ornaly_pkg(sdl2_ttf SDL2_ttf)
ornaly_pkg(sdl2_mixer SDL2_mixer)
ornaly_pkg(sodium libsodium)
ornaly_pkg(sqlite3 sqlite3)
ornaly_pkg(png libpng)
ornaly_pkg(freetype freetype2)

find_package(RapidJSON REQUIRED)
add_library(dep_rapidjson INTERFACE)
target_include_directories(dep_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIRS})
target_compile_definitions(dep_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)
add_library(dep::rapidjson ALIAS dep_rapidjson)

find_package(GTest REQUIRED)
find_package(benchmark QUIET)

# The embedded host needs a JDK 17 (headers, javac, libjvm loaded at run time);
# without JAVA_HOME use the one scripts/setup installs, not whatever else
# happens to sit in /usr/lib/jvm.
if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64)
  set(ENV{JAVA_HOME} /usr/lib/jvm/java-17-openjdk-amd64)
endif()
find_package(JNI QUIET COMPONENTS JVM)
find_package(Java QUIET COMPONENTS Development)
