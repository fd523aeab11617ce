# The package samples the readers are timed on.
target_compile_definitions(bench_own_readers_bench PRIVATE OWN_READERS_SAMPLES="${PROJECT_SOURCE_DIR}/build-samples")
