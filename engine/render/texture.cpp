// Texture loading (image files, DDS files, cube strips, animation strips, 3D materials), sharing
// by resolved name and filtered flags, the texture filters, and releasing.
#include "engine/render/texture.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/render/dds.h"
#include "engine/render/decoded_image.h"
#include "engine/render/mipmap_upload.h"
#include "engine/render/render_to_texture.h"
#include "engine/scene/file.h"

namespace {

constexpr int kChannels = 4;
// Memory of the loaders' decoded image kept for the next load (a 2048 x 2048 image and its file).
constexpr size_t kKeptDecodeBytes = size_t(24) << 20;

// The records that stay allocated until the program ends, owned here: a loaded record from its
// load (the registry's lists only name it), any other record from its FreeTexture. Pointers
// still held by brushes, surfaces, batches and shader slots never dangle during the run, and
// this owner deletes every kept record at exit, so none is left behind unreleased.
std::unordered_map<const Texture*, std::unique_ptr<Texture>>& Kept() {
  static std::unordered_map<const Texture*, std::unique_ptr<Texture>> kept;
  return kept;
}
std::vector<Texture*>& MaterialList() {
  static std::vector<Texture*> list;
  return list;
}
std::unordered_set<const Texture*>& RetiredSet() {
  static std::unordered_set<const Texture*> set;
  return set;
}

void RemoveAll(std::vector<Texture*>& list, const Texture* texture) {
  list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

bool EndsWithDds(const std::string& name) { return name.size() >= 4 && name.compare(name.size() - 4, 4, ".dds") == 0; }

// A new record with the defaults, the resolved name and the filtered flags.
std::unique_ptr<Texture> NewRecord(const std::string& file, int flags) {
  auto texture = std::make_unique<Texture>();
  texture->file = file;
  texture->flags = flags;
  texture->FilterFlags();
  return texture;
}

// The loaded texture this record would duplicate, handed out again (listed once more in
// tex_list_all), or null.
Texture* Share(Texture& probe) {
  Texture* found = probe.TexInList(Texture::tex_list);
  if (found) Texture::tex_list_all.push_back(found);
  return found;
}

Texture* Register(std::unique_ptr<Texture> texture) {
  Texture* t = texture.get();
  Kept().emplace(t, std::move(texture));
  Texture::tex_list_all.push_back(t);
  Texture::tex_list.push_back(t);
  return t;
}

// The image a load decodes its file into, one for all loads: its memory (pixels and file bytes)
// is written over by the next load rather than taken afresh, which spares a level load the
// first-touch page faults of every texture's pixels. Held for one load; after a larger image than
// kKeptDecodeBytes allows, the memory is given back when the load ends.
class ReusedImage {
 public:
  explicit ReusedImage(const std::string& file) { DecodedImage::DecodeFile(file, kChannels, Image()); }
  ~ReusedImage() {
    if (Image().HeldBytes() > kKeptDecodeBytes) Image() = DecodedImage();
  }
  ReusedImage(const ReusedImage&) = delete;
  ReusedImage& operator=(const ReusedImage&) = delete;
  const DecodedImage& operator*() const { return Image(); }

 private:
  static DecodedImage& Image() {
    static DecodedImage image;
    return image;
  }
};

// True when a GL context is current. Without one (a tool or test that loads models but never
// opens graphics) the loaders make records with sizes but no images: the upload helpers would
// otherwise read through null entry points.
bool ContextReady() { return glGetString(GL_VERSION) != nullptr; }

// Builds the mipmap chain of one RGBA image on target (a 2D target or a cube face) of the texture
// bound to bound_target.
void BuildMipmaps(GLenum bound_target, GLenum target, int width, int height, const unsigned char* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return;  // nothing decoded: the name stays without an image
  if (!ContextReady()) return;
  engine::BuildMipmaps(bound_target, target, width, height, pixels);
}

// The whole image as one 2D texture on a new GL name.
void UploadSingle(Texture& texture, const DecodedImage& image) {
  texture.width = image.width;
  texture.height = image.height;
  glGenTextures(1, &texture.texture);
  glBindTexture(GL_TEXTURE_2D, texture.texture);
  BuildMipmaps(GL_TEXTURE_2D, GL_TEXTURE_2D, image.width, image.height, image.Pixels());
}

// A horizontal strip of six faces as a cube map. Rows are read with the image's own row length,
// so a strip whose width is not a multiple of six still gives square-cut faces; a strip whose
// faces would not be square gives the empty texture of an image that does not decode.
void UploadCubeStrip(Texture& texture, const DecodedImage& image) {
  static const GLenum kFaces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
  // Cube faces are square: any other strip is taken as an image that does not decode.
  const bool square = image.width / 6 > 0 && image.width / 6 == image.height;
  texture.width = square ? image.width / 6 : 0;
  texture.height = square ? image.height : 0;
  glGenTextures(1, &texture.texture);
  glBindTexture(GL_TEXTURE_CUBE_MAP, texture.texture);
  if (!square) return;
  std::vector<unsigned char> face(size_t(texture.width) * size_t(texture.height) * kChannels);
  for (int i = 0; i < 6; ++i) {
    CopyPixels(image.Pixels(), image.width, image.height, i * texture.width, 0, face.data(), texture.width,
               texture.height, kChannels);
    BuildMipmaps(GL_TEXTURE_CUBE_MAP, kFaces[i], texture.width, texture.height, face.data());
  }
}

// The DDS road: the texture is made only when the reader accepts the file.
std::unique_ptr<Texture> LoadDdsRecord(const std::string& file, int flags) {
  DDSImage* image = LoadDDS(file, false);
  if (!image) return nullptr;
  std::unique_ptr<Texture> texture = NewRecord(file, flags);
  glGenTextures(1, &texture->texture);
  glBindTexture(image->target, texture->texture);
  image->Upload(texture.get());
  image->Free();
  return texture;
}

// Frames of w x h cut from image, left to right then top to bottom, each its own 2D texture.
void UploadFrames(Texture& texture, const DecodedImage& image, int w, int h, int count) {
  const int columns = image.width / w;
  texture.no_frames = count;
  texture.frames.assign(size_t(count), 0);
  std::vector<unsigned char> frame(size_t(w) * size_t(h) * kChannels);
  glGenTextures(count, texture.frames.data());
  for (int i = 0; i < count; ++i) {
    CopyPixels(image.Pixels(), image.width, image.height, w * (i % columns), h * (i / columns), frame.data(), w, h,
               kChannels);
    glBindTexture(GL_TEXTURE_2D, texture.frames[size_t(i)]);
    BuildMipmaps(GL_TEXTURE_2D, GL_TEXTURE_2D, w, h, frame.data());
  }
  texture.texture = texture.frames[0];
  texture.width = w;
  texture.height = h;
}

// True when count frames of w x h RGBA texels stay within a sane memory budget and a count of
// GL names that a driver can hand out; a larger strip is taken as one image instead.
bool FitsFrames(int w, int h, int count) {
  constexpr int kMaxFrames = 1 << 16;
  constexpr uint64_t kMaxFrameBytes = uint64_t(1) << 30;
  return count <= kMaxFrames && uint64_t(w) * uint64_t(h) * uint64_t(count) * kChannels <= kMaxFrameBytes;
}

// True when a w x h x count RGBA volume is within the driver's 3D size and a sane memory budget.
bool FitsVolume(int w, int h, int count) {
  constexpr uint64_t kMaxVolumeBytes = uint64_t(1) << 30;
  if (!ContextReady() || !glTexImage3D) return false;
  GLint max_side = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max_side);
  if (w <= 0 || h <= 0 || count <= 0 || w > max_side || h > max_side || count > max_side) return false;
  return uint64_t(w) * uint64_t(h) * uint64_t(count) * kChannels <= kMaxVolumeBytes;
}

}  // namespace

// ---- Loading ----

Texture* Texture::LoadTexture(std::string file, int flags) {
  const std::string resolved = File::ResourceFilePath(std::move(file));
  if (resolved.empty()) return nullptr;
  std::unique_ptr<Texture> probe = NewRecord(resolved, flags);
  if (Texture* shared = Share(*probe)) return shared;
  if (EndsWithDds(resolved)) {
    std::unique_ptr<Texture> texture = LoadDdsRecord(resolved, flags);
    return texture ? Register(std::move(texture)) : nullptr;
  }
  const ReusedImage load(resolved);
  if (probe->flags & kTextureCubeMap)
    UploadCubeStrip(*probe, *load);
  else
    UploadSingle(*probe, *load);
  return Register(std::move(probe));
}

Texture* Texture::LoadAnimTexture(std::string file, int flags, int frame_width, int frame_height, int /*first_frame*/,
                                  int frame_count) {
  const std::string resolved = File::ResourceFilePath(std::move(file));
  if (resolved.empty()) return nullptr;
  std::unique_ptr<Texture> texture = NewRecord(resolved, flags);
  if (Texture* shared = Share(*texture)) return shared;
  const ReusedImage load(resolved);
  const DecodedImage& image = *load;
  // Frames are cut only when at least one whole frame fits the image and the strip's frames fit
  // in memory.
  const bool whole_frame = frame_width > 0 && frame_height > 0 && frame_width <= image.width &&
                           frame_height <= image.height;
  if (frame_count > 2 && whole_frame && FitsFrames(frame_width, frame_height, frame_count))
    UploadFrames(*texture, image, frame_width, frame_height, frame_count);
  else
    UploadSingle(*texture, image);
  return Register(std::move(texture));
}

Texture* Texture::LoadMaterial(std::string file, int flags, int tile_width, int tile_height, int /*first_tile*/,
                               int tile_count) {
  const std::string resolved = File::ResourceFilePath(std::move(file));
  if (resolved.empty()) return nullptr;
  std::unique_ptr<Texture> texture = NewRecord(resolved, flags);
  const ReusedImage load(resolved);
  const DecodedImage& image = *load;
  // Without one whole tile the sheet is one tile of its own size.
  if (tile_width <= 0 || tile_height <= 0 || tile_count <= 0 || tile_width > image.width ||
      tile_height > image.height) {
    tile_width = image.width;
    tile_height = image.height;
    tile_count = 1;
  }
  // Kept from the load like a loaded record: nothing else would ever delete it.
  Texture* material = texture.get();
  Kept().emplace(material, std::move(texture));
  MaterialList().push_back(material);
  glGenTextures(1, &material->texture);
  glBindTexture(GL_TEXTURE_3D, material->texture);
  if (image.Empty() || !FitsVolume(tile_width, tile_height, tile_count)) return material;
  const int columns = image.width / tile_width;
  const size_t slice = size_t(tile_width) * size_t(tile_height) * kChannels;
  std::vector<unsigned char> volume(slice * size_t(tile_count));
  for (int i = 0; i < tile_count; ++i)
    CopyPixels(image.Pixels(), image.width, image.height, tile_width * (i % columns), tile_height * (i / columns),
               volume.data() + slice * size_t(i), tile_width, tile_height, kChannels);
  glTexParameteri(GL_TEXTURE_3D, GL_GENERATE_MIPMAP, GL_TRUE);
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, tile_width, tile_height, tile_count, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               volume.data());
  material->width = tile_width;
  material->height = tile_height;
  material->no_frames = tile_count;
  return material;
}

const std::vector<Texture*>& Texture::Materials() { return MaterialList(); }

Texture* Texture::CreateTexture(int width, int height, int flags, int /*frames*/) {
  std::unique_ptr<Texture> texture = NewRecord("", flags);
  texture->width = width;
  texture->height = height;
  glGenTextures(1, &texture->texture);
  return texture.release();
}

void Texture::FreeTexture() {
  if (RetiredSet().count(this)) return;  // already released
  RemoveAll(tex_list_all, this);
  RemoveAll(tex_list, this);
  RemoveAll(MaterialList(), this);
  for (unsigned int frame : frames)
    if (frame != texture) glDeleteTextures(1, &frame);
  if (texture) glDeleteTextures(1, &texture);
  texture = 0;
  engine::DeleteFramebufferPair(framebuffer);
  frames.clear();
  no_frames = 1;
  RetiredSet().insert(this);
  Kept().try_emplace(this, this);  // a loaded record is kept already
}

Texture* Texture::Copy() {
  auto copy = std::make_unique<Texture>();
  copy->texture = texture;
  copy->file = file;
  copy->frames = frames;
  copy->flags = flags;
  copy->blend = blend;
  copy->coords = coords;
  copy->u_scale = u_scale;
  copy->v_scale = v_scale;
  copy->u_pos = u_pos;
  copy->v_pos = v_pos;
  copy->angle = angle;
  copy->file_abs = file_abs;
  copy->width = width;
  copy->height = height;
  copy->no_frames = no_frames;
  copy->framebuffer = framebuffer;
  copy->cube_face = cube_face;
  copy->cube_mode = cube_mode;
  return copy.release();
}

// ---- Settings ----

void Texture::TextureBlend(int b) { blend = b; }
void Texture::TextureCoords(int c) { coords = c; }

void Texture::ScaleTexture(float u, float v) {
  u_scale = 1.0f / u;
  v_scale = 1.0f / v;
}

void Texture::PositionTexture(float u, float v) {
  u_pos = -u;
  v_pos = -v;
}

void Texture::RotateTexture(float a) { angle = a; }

std::string Texture::TextureName() { return file; }

// ---- Filters and sharing ----

void Texture::TextureFilter(std::string text, int flags) { tex_filter_list.push_back({std::move(text), flags}); }

void Texture::ClearTextureFilters() { tex_filter_list.clear(); }

void Texture::FilterFlags() {
  for (const TextureFilterEntry& filter : tex_filter_list)
    if (file.find(filter.text) != std::string::npos) flags |= filter.flags;
}

Texture* Texture::TexInList(const std::vector<Texture*>& list) {
  for (Texture* t : list)
    if (t->file == file && t->flags == flags) return t;
  return nullptr;
}

void CopyPixels(const unsigned char* source, int source_width, int source_height, int x, int y,
                unsigned char* destination, int width, int height, int bytes_per_pixel) {
  if (width <= 0 || height <= 0 || bytes_per_pixel <= 0) return;
  const size_t bpp = size_t(bytes_per_pixel);
  const size_t row_bytes = size_t(width) * bpp;
  // Columns of the rectangle that lie inside the source, in 64 bits so no sum overflows.
  const int64_t first = std::max<int64_t>(x, 0), last = std::min<int64_t>(int64_t(x) + width, source_width);
  for (int r = 0; r < height; ++r) {
    unsigned char* out = destination + size_t(r) * row_bytes;
    std::memset(out, 0, row_bytes);
    const int64_t sy = int64_t(y) + r;
    if (!source || sy < 0 || sy >= source_height || first >= last) continue;
    const unsigned char* in = source + (size_t(sy) * size_t(source_width) + size_t(first)) * bpp;
    std::memcpy(out + size_t(first - x) * bpp, in, size_t(last - first) * bpp);
  }
}
