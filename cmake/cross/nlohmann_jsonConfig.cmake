# nlohmann-json for a cross build: the build machine's headers (they are the
# whole library). Only their own directory goes on the include path, through
# a link in the build tree: the build machine's /usr/include would put its
# C library's headers before the target's.
set(_geruest_json_headers "${CMAKE_BINARY_DIR}/cross-include")
file(MAKE_DIRECTORY "${_geruest_json_headers}")
if(NOT EXISTS "${_geruest_json_headers}/nlohmann")
  file(CREATE_LINK /usr/include/nlohmann "${_geruest_json_headers}/nlohmann" SYMBOLIC)
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_geruest_json_headers}")
endif()
