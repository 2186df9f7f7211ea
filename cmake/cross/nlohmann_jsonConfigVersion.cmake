# The version of the build machine's nlohmann-json (Debian: nlohmann-json3-dev).
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
