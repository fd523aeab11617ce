# The game's tests read the generated data tree and the sample maps, and run the built demo.
add_dependencies(test_game assets)
target_link_libraries(test_game PRIVATE gamelib)
target_compile_definitions(test_game PRIVATE
  GAME_DATA_DIR="${CMAKE_BINARY_DIR}/game"
  ASSET_MANIFEST="${CMAKE_BINARY_DIR}/tools/assets/manifest.txt"
  ASSET_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tools/assets")
# The end-to-end runs ask the launcher's window to close as a window manager would.
find_package(X11 REQUIRED)
target_link_libraries(test_game PRIVATE X11::X11)
if(TARGET quellmoor)
  add_dependencies(test_game quellmoor)
  target_compile_definitions(test_game PRIVATE QUELLMOOR_EXE="$<TARGET_FILE:quellmoor>")
endif()
