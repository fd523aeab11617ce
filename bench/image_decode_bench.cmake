# The bare image library beside the engine's decoder, and the sample packages' PNG files.
target_include_directories(bench_image_decode_bench SYSTEM PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(bench_image_decode_bench PRIVATE SAMPLES_DIR="${PROJECT_SOURCE_DIR}/build-samples")
