// Plain decodes for tests to compare the engine's pixels with: the JPEG library's own rows (grey
// or RGB, as the library gives them) and widening of 1 to 4 channels to RGBA, written here
// rather than taken from the engine's decoder.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE declared first

#include <csetjmp>
#include <cstddef>
#include <vector>

#include <jpeglib.h>

namespace plaindecode {

// Pixels of channels bytes each, rows top first; empty (width 0) when nothing was decoded.
struct Pixels {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<unsigned char> bytes;
  bool Empty() const { return width == 0; }
};

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// The JPEG library's rows of file in out (JCS_GRAYSCALE or JCS_RGB), or, for JCS_UNKNOWN, grey rows
// for a grey file and RGB rows for any other, into pixels; false when the library gives up on the
// file. Nothing with a destructor is made between setjmp and the library's last call.
inline bool DecodeJpegInto(const std::vector<unsigned char>& file, J_COLOR_SPACE out, Pixels& pixels) {
  jpeg_decompress_struct info;
  JpegFailure error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<JpegFailure*>(common->err)->jump, 1);
  };
  error.manager.output_message = [](j_common_ptr) {};
  const volatile J_COLOR_SPACE wanted = out;  // read after setjmp: kept in memory
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  info.out_color_space = wanted != JCS_UNKNOWN ? wanted : grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  pixels.width = int(info.output_width);
  pixels.height = int(info.output_height);
  pixels.channels = info.output_components;
  const size_t stride = size_t(pixels.width) * size_t(pixels.channels);
  pixels.bytes.resize(stride * size_t(pixels.height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.bytes.data() + size_t(info.output_scanline) * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

inline Pixels DecodeJpeg(const std::vector<unsigned char>& file, J_COLOR_SPACE out = JCS_UNKNOWN) {
  Pixels pixels;
  if (!DecodeJpegInto(file, out, pixels)) return Pixels();
  return pixels;
}

// Each pixel as (grey, grey, grey, 255), (grey, grey, grey, alpha), (r, g, b, 255) or as it is.
inline Pixels Widen(const Pixels& in) {
  Pixels out;
  if (in.Empty() || in.channels < 1 || in.channels > 4) return out;
  out.width = in.width;
  out.height = in.height;
  out.channels = 4;
  const size_t count = size_t(in.width) * size_t(in.height);
  out.bytes.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = &in.bytes[i * size_t(in.channels)];
    const bool grey = in.channels <= 2;
    out.bytes[i * 4 + 0] = p[0];
    out.bytes[i * 4 + 1] = grey ? p[0] : p[1];
    out.bytes[i * 4 + 2] = grey ? p[0] : p[2];
    out.bytes[i * 4 + 3] = in.channels == 2 ? p[1] : in.channels == 4 ? p[3] : 255;
  }
  return out;
}

}  // namespace plaindecode
