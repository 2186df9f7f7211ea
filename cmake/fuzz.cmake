# libFuzzer targets: every fuzz/<name>.cpp becomes fuzz_<name>, linked against
# the core library. Its seed corpus lives in fuzz/corpus/<name>/.
if(NOT GERUEST_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "GERUEST_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

file(GLOB GERUEST_FUZZ_SOURCES CONFIGURE_DEPENDS fuzz/*.cpp)
foreach(source IN LISTS GERUEST_FUZZ_SOURCES)
  get_filename_component(name "${source}" NAME_WE)
  add_executable(fuzz_${name} "${source}")
  target_link_libraries(fuzz_${name} PRIVATE geruest_core)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endforeach()
