# The data tests read the tree the asset builder generates, run the builder once more for the
# determinism check, and decode the sounds.
add_dependencies(test_assets assets)
target_link_libraries(test_assets PRIVATE PkgConfig::VORBIS)
target_compile_definitions(test_assets PRIVATE
  GAME_DATA_DIR="${CMAKE_BINARY_DIR}/game"
  ASSET_MANIFEST="${CMAKE_BINARY_DIR}/tools/assets/manifest.txt"
  ASSET_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tools/assets"
  ASSET_BUILDER="$<TARGET_FILE:asset_builder>")
