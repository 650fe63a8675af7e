# Figures for bench/output_pipe_bench.sh; not part of the default build.
add_executable(kestrel_output_pipe_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/output_pipe_bench.cpp)
target_link_libraries(kestrel_output_pipe_bench PRIVATE kestrel_win)
target_link_options(kestrel_output_pipe_bench PRIVATE -static -Wl,--wrap=malloc)
