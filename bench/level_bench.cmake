# The level benchmark runs the game's level reader and scene set-up on the generated data tree.
if(TARGET gamelib)
  target_link_libraries(bench_level_bench PRIVATE gamelib)
  add_dependencies(bench_level_bench assets)
endif()
target_compile_definitions(bench_level_bench PRIVATE
  GAME_DATA_DIR="${CMAKE_BINARY_DIR}/game"
  SAMPLES_DIR="${PROJECT_SOURCE_DIR}/build-samples")
