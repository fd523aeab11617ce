// DDS reader: header check, pixel-format choice, level description over one file buffer, the
// vertical flips, and the upload into the bound GL texture.
#include "engine/render/dds.h"

#include <GL/glew.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "engine/render/dds_format.h"
#include "engine/render/texture.h"
#include "engine/scene/file.h"

namespace {

// How the levels of one file are stored.
struct PixelLayout {
  uint32_t format = 0;
  int32_t components = 0;
  int32_t block_size = 0;  // bytes per 4x4 block; 0 for uncompressed formats
};

// The pixel format the header describes, or nothing for a layout the reader refuses.
std::optional<PixelLayout> ChooseLayout(const dds::DiskHeader& h) {
  if (h.pixel_flags & dds::kPixelFourCC) {
    switch (h.four_cc) {
      case dds::kDXT1: return PixelLayout{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3, 8};
      case dds::kDXT3: return PixelLayout{GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4, 16};
      case dds::kDXT5: return PixelLayout{GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 16};
      // Any other code would give levels of zero bytes that no driver accepts.
      default: return std::nullopt;
    }
  }
  const bool bgr_masks = h.red_mask == 0x00FF0000 && h.green_mask == 0x0000FF00 && h.blue_mask == 0x000000FF;
  if ((h.pixel_flags & (dds::kPixelRgb | dds::kPixelAlpha)) && h.rgb_bit_count == 32) {
    if (bgr_masks && h.alpha_mask == 0xFF000000) return PixelLayout{GL_BGRA, 4, 0};
    return PixelLayout{GL_RGBA, 4, 0};
  }
  if ((h.pixel_flags & dds::kPixelRgb) && h.rgb_bit_count == 24) {
    if (bgr_masks) return PixelLayout{GL_BGR, 3, 0};
    return PixelLayout{GL_RGB, 3, 0};
  }
  return std::nullopt;
}

// Walks the file buffer level by level; every level must lie inside it.
class LevelReader {
 public:
  LevelReader(unsigned char* buffer, size_t length, const PixelLayout& layout, int32_t depth, bool flip)
      : buffer_(buffer), length_(length), position_(dds::kHeaderSize), layout_(layout), depth_(depth),
        flip_(flip) {}

  // Describes the next level of w x h pixels into level; false when its size overflows or the
  // level runs past the end of the file.
  bool Describe(DDSImage& level, int32_t w, int32_t h, int32_t d) {
    uint64_t pitch = 0, size = 0;
    if (layout_.block_size) {
      pitch = (uint64_t(w) + 3) / 4 * uint64_t(layout_.block_size);
      if (!Multiply(pitch, (uint64_t(h) + 3) / 4, size) || !Multiply(size, uint64_t(d), size)) return false;
    } else {
      pitch = uint64_t(w) * uint64_t(layout_.components);
      if (!Multiply(pitch, uint64_t(h), size) || !Multiply(size, uint64_t(d), size)) return false;
    }
    constexpr uint64_t kMax = uint64_t(std::numeric_limits<int32_t>::max());
    if (pitch > kMax || size > kMax || size > length_ - position_) return false;
    level.width = w;
    level.height = h;
    level.depth = d;
    level.pitch = int32_t(pitch);
    level.size = int32_t(size);
    level.pixels = buffer_ + position_;
    level.format = layout_.format;
    level.components = layout_.components;
    position_ += size_t(size);
    if (flip_) level.Flip();
    return true;
  }

  // Describes a top level and extra mip levels into record (a 2D image or one cube face).
  bool DescribeChain(DDSImage& record, int32_t w, int32_t h, uint32_t extra_levels) {
    if (!Describe(record, w, h, depth_)) return false;
    int32_t d = depth_;
    // Every level takes at least three bytes, so the file's length bounds this loop.
    for (uint32_t i = 0; i < extra_levels; ++i) {
      w = std::max(w / 2, 1);
      h = std::max(h / 2, 1);
      d = std::max(d / 2, 1);
      DDSImage level;
      if (!Describe(level, w, h, d)) return false;
      level.target = record.target;
      record.sub_images.push_back(std::move(level));
    }
    record.mip_count = int32_t(extra_levels);
    return true;
  }

 private:
  static bool Multiply(uint64_t a, uint64_t b, uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

  unsigned char* buffer_;
  size_t length_;
  size_t position_;
  PixelLayout layout_;
  int32_t depth_;
  bool flip_;
};

std::vector<unsigned char>& RowScratch() {
  static std::vector<unsigned char> scratch;
  return scratch;
}

// Swaps two rows of n bytes through the scratch buffer kept for the life of the program.
void SwapRows(unsigned char* a, unsigned char* b, size_t n) {
  std::vector<unsigned char>& scratch = RowScratch();
  if (scratch.size() < n) scratch.resize(n);
  std::memcpy(scratch.data(), a, n);
  std::memcpy(a, b, n);
  std::memcpy(b, scratch.data(), n);
}

void FlipBlocks(uint32_t format, unsigned char* blocks, int count) {
  switch (format) {
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: FlipBlocksDXT1(blocks, count); break;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: FlipBlocksDXT3(blocks, count); break;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: FlipBlocksDXT5(blocks, count); break;
    default: break;
  }
}

// Uploads one chain: level 0 is record, level k is record.sub_images[k - 1]. The format of every
// level is that of top.
void UploadChain(const DDSImage& top, const DDSImage& record, GLenum target) {
  auto upload = [&](const DDSImage& level, GLint number) {
    if (top.IsCompressed())
      glCompressedTexImage2D(target, number, top.format, level.width, level.height, 0, level.size, level.pixels);
    else
      glTexImage2D(target, number, top.components, level.width, level.height, 0, top.format, GL_UNSIGNED_BYTE,
                   level.pixels);
  };
  upload(record, 0);
  for (size_t k = 0; k < record.sub_images.size(); ++k) upload(record.sub_images[k], GLint(k + 1));
}

}  // namespace

// ---- Records ----

DDSImage::DDSImage(const DDSImage& other)
    : sub_images(other.sub_images), width(other.width), height(other.height), depth(other.depth),
      mip_count(other.mip_count), pitch(other.pitch), size(other.size), pixels(other.pixels),
      format(other.format), components(other.components), target(other.target) {}

DDSImage& DDSImage::operator=(const DDSImage& other) {
  if (this != &other) {
    DDSImage copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void DDSImage::Free() { delete this; }

void DDSImage::Clear() {
  data.reset();
  sub_images.clear();
  width = height = depth = mip_count = pitch = size = components = 0;
  pixels = nullptr;
  format = target = 0;
}

bool DDSImage::IsCompressed() const {
  return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT ||
         format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// ---- Flipping ----

void DDSImage::Flip() {
  if (!pixels || height <= 0 || depth <= 0) return;
  if (!IsCompressed()) {
    const size_t slice = size_t(size) / size_t(depth);
    const size_t row = slice / size_t(height);
    for (int32_t s = 0; s < depth; ++s) {
      unsigned char* base = pixels + size_t(s) * slice;
      for (int32_t r = 0; r < height / 2; ++r)
        SwapRows(base + size_t(r) * row, base + size_t(height - 1 - r) * row, row);
    }
    return;
  }
  // Block rows are swapped whole, as stored: a row holds pitch bytes, a partial block included.
  const int block_size = format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT ? 8 : 16;
  const int blocks_per_row = pitch / block_size;
  const int block_rows = height / 4;
  for (int r = 0; r < block_rows / 2; ++r) {
    unsigned char* top = pixels + size_t(r) * size_t(pitch);
    unsigned char* bottom = pixels + size_t(block_rows - 1 - r) * size_t(pitch);
    FlipBlocks(format, top, blocks_per_row);
    FlipBlocks(format, bottom, blocks_per_row);
    SwapRows(top, bottom, size_t(pitch));
  }
}

void FlipBlocksDXT1(unsigned char* blocks, int count) {
  for (int i = 0; i < count; ++i, blocks += 8) {
    std::swap(blocks[4], blocks[7]);
    std::swap(blocks[5], blocks[6]);
  }
}

void FlipBlocksDXT3(unsigned char* blocks, int count) {
  for (int i = 0; i < count; ++i, blocks += 16) {
    // Alpha rows are the 16-bit words at bytes 0, 2, 4, 6.
    std::swap(blocks[0], blocks[6]);
    std::swap(blocks[1], blocks[7]);
    std::swap(blocks[2], blocks[4]);
    std::swap(blocks[3], blocks[5]);
    std::swap(blocks[12], blocks[15]);
    std::swap(blocks[13], blocks[14]);
  }
}

void FlipBlocksDXT5(unsigned char* blocks, int count) {
  for (int i = 0; i < count; ++i, blocks += 16) {
    // Sixteen 3-bit alpha indices in two 24-bit little-endian halves, two rows of 12 bits each.
    const uint32_t first = uint32_t(blocks[2]) | uint32_t(blocks[3]) << 8 | uint32_t(blocks[4]) << 16;
    const uint32_t second = uint32_t(blocks[5]) | uint32_t(blocks[6]) << 8 | uint32_t(blocks[7]) << 16;
    const uint32_t row0 = first & 0xFFF, row1 = first >> 12, row2 = second & 0xFFF, row3 = second >> 12;
    const uint32_t new_first = row3 | row2 << 12;
    const uint32_t new_second = row1 | row0 << 12;
    for (int b = 0; b < 3; ++b) {
      blocks[2 + b] = uint8_t(new_first >> (8 * b));
      blocks[5 + b] = uint8_t(new_second >> (8 * b));
    }
    std::swap(blocks[12], blocks[15]);
    std::swap(blocks[13], blocks[14]);
  }
}

// ---- Loading ----

namespace {

// Describes the file held in buffer (which the new image takes); null when it is refused.
DDSImage* Parse(std::unique_ptr<unsigned char[]> buffer, size_t length, bool flip) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(buffer.get()), length);
  const std::optional<dds::DiskHeader> header = dds::ReadHeader(bytes);
  if (!header) return nullptr;
  if (header->caps2 & dds::kCaps2Volume) return nullptr;
  const std::optional<PixelLayout> layout = ChooseLayout(*header);
  if (!layout) return nullptr;
  constexpr uint32_t kMaxSide = uint32_t(std::numeric_limits<int32_t>::max());
  if (header->width == 0 || header->height == 0 || header->width > kMaxSide || header->height > kMaxSide)
    return nullptr;
  const int32_t stored_depth = int32_t(header->depth);
  const int32_t depth = stored_depth < 1 ? 1 : stored_depth;
  // A chain ends at 1 x 1: levels past halving the largest side down to 1 are ignored (a GL
  // upload of them fails, and a hostile count would make millions of level records).
  const uint32_t largest = std::max({header->width, header->height, uint32_t(depth)});
  const uint32_t chain_end = uint32_t(std::bit_width(largest)) - 1;
  const uint32_t extra_levels = std::min(header->mip_map_count == 0 ? 0 : header->mip_map_count - 1, chain_end);
  const bool cube = header->caps2 & dds::kCaps2CubeMap;

  auto image = std::make_unique<DDSImage>();
  image->data = std::move(buffer);
  image->target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  LevelReader reader(image->data.get(), length, *layout, depth, flip);
  const int32_t w = int32_t(header->width), h = int32_t(header->height);
  if (!cube) {
    if (!reader.DescribeChain(*image, w, h, extra_levels)) return nullptr;
    return image.release();
  }
  image->sub_images.reserve(6);
  for (int f = 0; f < 6; ++f) {
    DDSImage face;
    face.target = GL_TEXTURE_CUBE_MAP;
    if (!reader.DescribeChain(face, w, h, extra_levels)) return nullptr;
    image->sub_images.push_back(std::move(face));
  }
  if (flip) std::swap(image->sub_images[2], image->sub_images[3]);
  image->format = layout->format;
  image->components = layout->components;
  image->width = w;
  image->height = h;
  image->depth = depth;
  return image.release();
}

}  // namespace

DDSImage* LoadDDSFromMemory(std::span<const std::byte> bytes, bool flip) {
  auto buffer = std::make_unique<unsigned char[]>(std::max<size_t>(bytes.size(), 1));
  if (!bytes.empty()) std::memcpy(buffer.get(), bytes.data(), bytes.size());
  return Parse(std::move(buffer), bytes.size(), flip);
}

DDSImage* LoadDDS(const std::string& file, bool flip) {
  File* in = File::ReadFile(file);
  if (!in) return nullptr;
  const long long length = in->FileSize();
  // Anything shorter than a header, or too long to index with the reader's 32-bit counts, is refused.
  if (length < int64_t(dds::kHeaderSize) || length > std::numeric_limits<int32_t>::max()) {
    in->CloseFile();
    return nullptr;
  }
  auto buffer = std::make_unique<unsigned char[]>(size_t(length));
  const int read = in->ReadBytes(buffer.get(), 1, int(length));
  in->CloseFile();
  if (read != int(length)) return nullptr;
  return Parse(std::move(buffer), size_t(length), flip);
}

// ---- Upload ----

void DDSImage::Upload(Texture* texture) const {
  if (texture) {
    texture->width = width;
    texture->height = height;
    if (target == GL_TEXTURE_CUBE_MAP) texture->flags |= 128;
  }
  // Without a current context (or its compressed-upload entry point) there is nothing to fill.
  if (glGetString(GL_VERSION) == nullptr || (IsCompressed() && !glCompressedTexImage2D)) return;
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // Rows are packed tightly in the file (24-bit rows need not be a multiple of four bytes).
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The texture ends at the last level the file holds, so a short chain (one level included) is
  // complete and draws under a mipmapped minification filter instead of disabling the unit.
  size_t last_level = target == GL_TEXTURE_CUBE_MAP ? std::numeric_limits<size_t>::max() : sub_images.size();
  if (target == GL_TEXTURE_CUBE_MAP) {
    for (size_t f = 0; f < sub_images.size() && f < 6; ++f) {
      UploadChain(*this, sub_images[f], GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f));
      last_level = std::min(last_level, sub_images[f].sub_images.size());
    }
  } else {
    UploadChain(*this, *this, GL_TEXTURE_2D);
  }
  if (last_level != std::numeric_limits<size_t>::max()) glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(last_level));
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
