# The texture file tests read castle1's textures from the generated data tree and the image test
# files of the fuzz corpora.
add_dependencies(test_render assets)
target_compile_definitions(test_render PRIVATE
  GAME_DATA_DIR="${CMAKE_BINARY_DIR}/game"
  IMAGE_CORPUS_DIR="${PROJECT_SOURCE_DIR}/fuzz/corpus")
