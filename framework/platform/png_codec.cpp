// PNG images over libpng, read from memory. Palettes, grey and 16-bit channels are expanded to
// 8-bit RGB, or RGBA when the image carries alpha or a transparency chunk. libpng allocates (its
// rows, its palette, the inflater's window) through codecs/decoder_memory.h, so that checks can
// paint its memory, and the stack is painted for them right before it runs.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "codecs/decoder_memory.h"
#include "framework/platform/image_codecs.h"

namespace {

struct Reader {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (n > r->bytes.size() - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->bytes.data() + r->pos, n);
  r->pos += n;
}

void Quiet(png_structp, png_const_charp) {}
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
png_voidp Allocate(png_structp, png_alloc_size_t bytes) { return decoder_memory::Allocate(bytes); }
void Free(png_structp, png_voidp p) { decoder_memory::Free(p); }

// Everything that libpng may jump over lives outside the function with the setjmp.
struct Decode {
  png_structp png = nullptr;
  png_infop info = nullptr;
  TPixmapPtr out;
  std::vector<png_bytep> rows;
  ~Decode() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool Run(Decode& d, Reader& reader) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_set_read_fn(d.png, &reader, ReadBytes);
  png_set_user_limits(d.png, kMaxPixmapSide, kMaxPixmapSide);
  png_read_info(d.png, d.info);
  const png_uint_32 w = png_get_image_width(d.png, d.info), h = png_get_image_height(d.png, d.info);
  if (!PixmapSizeAllowed(w, h)) return false;
  const int type = png_get_color_type(d.png, d.info);
  png_set_expand(d.png);  // palette to RGB, grey to 8 bits, transparency chunk to alpha
  png_set_strip_16(d.png);
  png_set_gray_to_rgb(d.png);
  png_set_interlace_handling(d.png);
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(d.png, d.info, PNG_INFO_tRNS);
  png_read_update_info(d.png, d.info);
  d.out = CreatePixmap(static_cast<int>(w), static_cast<int>(h), alpha ? PF_RGBA8888 : PF_RGB888);
  if (!d.out || png_get_rowbytes(d.png, d.info) != static_cast<size_t>(d.out->pitch)) return false;
  d.rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) d.rows[y] = d.out->pixels.data() + static_cast<size_t>(y) * d.out->pitch;
  png_read_image(d.png, d.rows.data());
  png_read_end(d.png, nullptr);
  return true;
}

}  // namespace

TPixmapPtr LoadPngPixmap(std::span<const uint8_t> bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return nullptr;
  Decode d;
  d.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet, nullptr, Allocate, Free);
  if (!d.png) return nullptr;
  d.info = png_create_info_struct(d.png);
  if (!d.info) return nullptr;
  Reader reader{bytes};
  decoder_memory::PaintStack();
  return Run(d, reader) ? d.out : nullptr;
}
