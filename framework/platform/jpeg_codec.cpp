// JPEG images over libjpeg, read from memory through a source manager that hands the decoder
// 4096-byte blocks. Grey images load as PF_I8, colour images as PF_RGB888.
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "codecs/decoder_memory.h"
#include "framework/platform/image_codecs.h"

namespace {

// Bytes handed to libjpeg per refill. The whole file is already in memory, so this only sizes each
// step.
constexpr size_t kBlock = 4096;

// libjpeg's source pointer is cast back to Source, so mgr must stay the first member. pos is the
// offset of the first byte not yet handed over.
struct Source {
  jpeg_source_mgr mgr;
  std::span<const uint8_t> bytes;
  size_t pos;
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<Source*>(cinfo->src);
  // Static so it outlives this call while libjpeg reads it.
  static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
  if (src->pos >= src->bytes.size()) {
    // A cut-off file: end it cleanly, as libjpeg expects.
    src->mgr.next_input_byte = kEnd;
    src->mgr.bytes_in_buffer = 2;
    return TRUE;
  }
  const size_t n = std::min(kBlock, src->bytes.size() - src->pos);
  src->mgr.next_input_byte = src->bytes.data() + src->pos;
  src->mgr.bytes_in_buffer = n;
  src->pos += n;
  return TRUE;
}

// Skips across refills. With 100 bytes buffered, skipping 5000 consumes those, one 4096-byte block
// and 804 bytes of the next; past the end it consumes the two-byte end marker.
void SkipInput(j_decompress_ptr cinfo, long n) {
  auto* src = reinterpret_cast<Source*>(cinfo->src);
  while (n > static_cast<long>(src->mgr.bytes_in_buffer)) {
    n -= static_cast<long>(src->mgr.bytes_in_buffer);
    FillInput(cinfo);
  }
  if (n > 0) {
    src->mgr.next_input_byte += n;
    src->mgr.bytes_in_buffer -= static_cast<size_t>(n);
  }
}

void TermSource(j_decompress_ptr) {}

// As with Source, mgr must come first, because ErrorExit casts the error pointer back.
struct Error {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// Jumps back into Run instead of taking libjpeg's default exit, so a bad file yields false.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<Error*>(cinfo->err)->jump, 1); }
void NoOutput(j_common_ptr) {}

// Holds everything the longjmp may skip, so the destructor still frees libjpeg state; created
// guards against a destroy before create.
struct Decode {
  jpeg_decompress_struct cinfo{};
  Error err{};
  Source src{};
  TPixmapPtr out;
  bool created = false;
  ~Decode() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

bool Run(Decode& d) {
  // Every libjpeg error resumes here and returns false.
  if (setjmp(d.err.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  d.cinfo.mem->max_memory_to_use = 256L << 20;  // progressive images buffer every coefficient
  d.cinfo.src = &d.src.mgr;
  jpeg_read_header(&d.cinfo, TRUE);
  // Checked after reading only the header, before anything image-sized is allocated.
  if (!PixmapSizeAllowed(d.cinfo.image_width, d.cinfo.image_height)) return false;
  const bool grey = d.cinfo.jpeg_color_space == JCS_GRAYSCALE;
  d.cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&d.cinfo);
  d.out = CreatePixmap(static_cast<int>(d.cinfo.output_width), static_cast<int>(d.cinfo.output_height),
                       grey ? PF_I8 : PF_RGB888);
  // Each decoded row must fill exactly one pitch.
  if (!d.out || d.cinfo.output_components != BytesPerPixel(d.out->format)) return false;
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    // One scanline per call, written straight into its pixmap row.
    JSAMPROW row = d.out->pixels.data() + static_cast<size_t>(d.cinfo.output_scanline) * d.out->pitch;
    jpeg_read_scanlines(&d.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

}  // namespace

TPixmapPtr LoadJpgPixmap(std::span<const uint8_t> bytes) {
  // Requires the start-of-image marker followed by the lead byte of the next marker.
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) return nullptr;
  Decode d;
  d.cinfo.err = jpeg_std_error(&d.err.mgr);
  d.err.mgr.error_exit = ErrorExit;
  d.err.mgr.output_message = NoOutput;
  d.src.mgr.init_source = InitSource;
  d.src.mgr.fill_input_buffer = FillInput;
  d.src.mgr.skip_input_data = SkipInput;
  d.src.mgr.resync_to_restart = jpeg_resync_to_restart;
  d.src.mgr.term_source = TermSource;
  d.src.bytes = bytes;
  decoder_memory::PaintStack();
  return Run(d) ? d.out : nullptr;
}
