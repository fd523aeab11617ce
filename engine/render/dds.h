// DDS image files: S3TC-compressed (DXT1, DXT3, DXT5) and uncompressed 24/32-bit images, complete
// mip chains and cube maps. Volume textures are refused.
//
// LoadDDS reads the whole file into one buffer owned by the top record; every level and face record
// points into that buffer, so no pixel data is copied. The texture loader calls LoadDDS, generates
// and binds a GL texture on the image's target, calls Upload, then Free.
//
// Every count, size and offset in the header is checked against the file before use: a file that
// is too short for the levels its header describes, whose sizes overflow, or whose layout is not
// one of the supported ones yields no image (nothing is printed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class Texture;

class DDSImage {
 public:
  // The whole file as read; held by the top record only (null in face and level records, and in
  // copies, which borrow the original's bytes and must not outlive it).
  std::unique_ptr<unsigned char[]> data;
  // 2D image: mip levels 1..n, largest first. Cube map: the six faces in file order, each
  // holding its own mip levels in its own sub_images.
  std::vector<DDSImage> sub_images;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  // Extra levels in sub_images: set in a 2D top record and in each cube face; 0 elsewhere.
  int32_t mip_count = 0;
  // Bytes per row of pixels, or per row of 4x4 blocks for compressed formats.
  int32_t pitch = 0;
  // Bytes of this level, all slices together.
  int32_t size = 0;
  // This level's bytes inside the top record's data.
  unsigned char* pixels = nullptr;
  uint32_t format = 0;      // GL pixel format or compressed internal format
  int32_t components = 0;   // 3 or 4; the internal format of uncompressed uploads
  uint32_t target = 0;      // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP

  DDSImage() = default;
  // Copies sub_images deeply and the scalar fields; the copy does not take the file buffer.
  DDSImage(const DDSImage& other);
  DDSImage& operator=(const DDSImage& other);
  DDSImage(DDSImage&&) noexcept = default;
  DDSImage& operator=(DDSImage&&) noexcept = default;
  ~DDSImage() = default;

  // Uploads every level (and face) into the GL texture bound to target, exactly as stored, and
  // sets the texture's width and height (and flag 128 for a cube map). Sets no texture parameters.
  void Upload(Texture* texture) const;
  // Releases the file buffer, every face and level record and this record (made by LoadDDS).
  void Free();
  // Flips this one level vertically in place.
  void Flip();
  // Every field zero; the file buffer and sub records are released.
  void Clear();
  bool IsCompressed() const;
};

// Reads a DDS file (name already resolved). Returns a new top record that the caller releases
// with Free, or null when the file cannot be read or is refused. With flip, every level is
// flipped vertically and the two Y faces of a cube map change places.
DDSImage* LoadDDS(const std::string& file, bool flip);
// The same over bytes already in memory (the bytes are copied into the image's own buffer).
DDSImage* LoadDDSFromMemory(std::span<const std::byte> bytes, bool flip);

// Flip count consecutive compressed blocks vertically in place.
void FlipBlocksDXT1(unsigned char* blocks, int count);
void FlipBlocksDXT3(unsigned char* blocks, int count);
void FlipBlocksDXT5(unsigned char* blocks, int count);
