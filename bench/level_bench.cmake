# The level benchmark runs the game's level reader and scene set-up on the generated data tree.
if(TARGET gamelib)
  target_link_libraries(bench_level_bench PRIVATE gamelib)
  add_dependencies(bench_level_bench assets)
endif()
# The bare loader beside ours decodes with the JPEG library and the image library itself.
target_include_directories(bench_level_bench SYSTEM PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(bench_level_bench PRIVATE
  GAME_DATA_DIR="${CMAKE_BINARY_DIR}/game"
  SAMPLES_DIR="${PROJECT_SOURCE_DIR}/build-samples")

# Beside it, the peer engine's first load of the same level packed as a .pk3, through its OpenGL
# driver, where its library is installed (its headers build only as C++17).
find_library(PEER_IRRLICHT_LIBRARY Irrlicht)
find_path(PEER_IRRLICHT_INCLUDE_DIR irrlicht.h PATH_SUFFIXES irrlicht)
if(PEER_IRRLICHT_LIBRARY AND PEER_IRRLICHT_INCLUDE_DIR)
  target_sources(bench_level_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/peer/level_peer.cpp)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/peer/level_peer.cpp PROPERTIES COMPILE_OPTIONS -std=c++17)
  target_include_directories(bench_level_bench SYSTEM PRIVATE ${PEER_IRRLICHT_INCLUDE_DIR})
  target_link_libraries(bench_level_bench PRIVATE ${PEER_IRRLICHT_LIBRARY})
  target_compile_definitions(bench_level_bench PRIVATE LEVEL_BENCH_PEER=1)
endif()
