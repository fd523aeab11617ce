# The name-table tests read the checked-in command name lists.
target_compile_definitions(test_commands PRIVATE COMMAND_NAMES_DIR="${dir}/names")
