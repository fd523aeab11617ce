# The game's file readers build without the game: their sources join the target.
target_sources(fuzz_level_files PRIVATE
  ${PROJECT_SOURCE_DIR}/game/bsp_file.cpp
  ${PROJECT_SOURCE_DIR}/game/bsp_entities.cpp
  ${PROJECT_SOURCE_DIR}/game/b3d_texture_list.cpp)
