# The name-table tests read the checked-in command name lists; the sample test runs the sample
# renderer both ways.
add_dependencies(test_commands sample_render)
target_compile_definitions(test_commands PRIVATE
  COMMAND_NAMES_DIR="${dir}/names"
  SAMPLE_RENDER="$<TARGET_FILE:sample_render>")
