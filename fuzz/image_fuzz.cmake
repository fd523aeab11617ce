# The target compiles the image library itself (fuzz/bare_png.h): its arithmetic is left to it,
# as for the engine's copy.
quell_third_party_sources(${CMAKE_CURRENT_SOURCE_DIR}/image_fuzz.cpp)
