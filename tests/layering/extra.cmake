# The layering test reads the source tree itself.
target_compile_definitions(test_layering PRIVATE SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
