# Writes the window icon (a PNG of the data tree) into a C++ source as a byte array:
# cmake -DINPUT=icon.png -DOUTPUT=window_icon.cpp -P embed_icon.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from the window icon of the data tree; do not edit.\n#include <cstddef>\n"
  "extern const unsigned char kWindowIconPng[];\nextern const size_t kWindowIconPngSize;\n"
  "const unsigned char kWindowIconPng[] = {${bytes}};\nconst size_t kWindowIconPngSize = ${size};\n")
