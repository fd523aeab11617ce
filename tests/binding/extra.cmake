# The binding tests load the demo's generated data (shaders, props) and write scratch files.
if(TARGET assets)
  add_dependencies(test_binding assets)
endif()
target_compile_definitions(test_binding PRIVATE GAME_DATA_DIR="${CMAKE_BINARY_DIR}/game")
target_compile_definitions(test_binding PRIVATE BINDING_NAMES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/binding/names")
