# The benchmark driver of scripts/bench.sh; built only when asked for.
add_executable(geruest_bench EXCLUDE_FROM_ALL bench/bench.cpp)
