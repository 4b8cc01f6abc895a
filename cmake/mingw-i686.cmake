# Release build: 32-bit Windows, as the tool ships.
# The win32 thread model keeps winpthread out of the release image; nothing here uses threads.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The release images are reproducible: one commit gives the same bytes whoever builds it, in
# whichever folder and whenever, so a signer can rebuild what they sign and compare. The linker
# writes no build time into the PE header (the field stays 0, unless a date is given below;
# Windows reads it for nothing a program needs), and the compiler writes the source and build folders as "." and "build" wherever
# a path would reach the image (__FILE__ in a message, say). The tests/release reproducibility
# test builds the images a second time elsewhere and compares.
get_filename_component(CORVANE_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CORVANE_PREFIX_MAPS "-ffile-prefix-map=${CORVANE_SOURCE_ROOT}/=./ -ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/")
set(CMAKE_C_FLAGS_INIT "${CORVANE_PREFIX_MAPS}")
set(CMAKE_CXX_FLAGS_INIT "${CORVANE_PREFIX_MAPS}")
# A build that is given a date, SOURCE_DATE_EPOCH when it is first configured, carries it as the
# PE time instead: ld reads it from the environment when it links, so every link runs with the
# configured value, whatever the environment of the build that follows.
set(CORVANE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}" CACHE STRING "PE time of the images (seconds since 1970), empty for none")
if(CORVANE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--insert-timestamp")
  set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CORVANE_SOURCE_DATE_EPOCH})
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CORVANE_SOURCE_DATE_EPOCH})
elseif(CORVANE_SOURCE_DATE_EPOCH STREQUAL "")
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
else()
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a count of seconds: '${CORVANE_SOURCE_DATE_EPOCH}'")
endif()
