// Texture wrappers: registry and mirrors, the engine's texture commands, the pixmap load road,
// alpha masks, the file-name helpers and render to texture (the engine's, and the
// framebuffer-extension road drawn here).
#include "binding/texture.h"

#include <GL/glew.h>

#include <vector>

#include "binding/brush.h"
#include "binding/camera_light.h"
#include "binding/global.h"
#include "binding/hardware_info.h"
#include "binding/shader.h"
#include "engine/commands/commands.h"
#include "engine/commands/field_access.h"
#include "engine/commands/glue.h"
#include "engine/render/mipmap_upload.h"
#include "engine/render/render_to_texture.h"
#include "engine/render/texture.h"
#include "framework/pixmap.h"
#include "framework/runtime.h"
#include "framework/stream.h"
#include "framework/text.h"

// Both texture mirrors exist for the whole run; CopyList_ refills them in place, so every holder
// of these pointers sees the current contents.
const TextureMirrorPtr TTexture::tex_list = std::make_shared<TextureMirror>();
const TextureMirrorPtr TTexture::tex_list_all = std::make_shared<TextureMirror>();
// Running index of each mirror: CopyList_ sets it to the engine list's length, and Retire lowers
// it by one per removal, never below 0.
int TTexture::tex_list_id = 0;
int TTexture::tex_list_all_id = 0;

namespace {

// Flag of LoadTexture: load through the framework's pixmap loaders only.
constexpr int kPixmapRoad = 0x1000;

// Matches by pointer identity, not by contents. Any mirror other than the two statics maps to no
// engine list, so CopyList_ leaves it untouched.
const std::vector<Texture*>* EngineListOf(const TextureMirrorPtr& list) {
  if (list == TTexture::tex_list) return &Texture::tex_list;
  if (list == TTexture::tex_list_all) return &Texture::tex_list_all;
  return nullptr;
}

// Any list that is not tex_list gets tex_list_all's counter, including lists that EngineListOf
// rejects.
int& RunningIndexOf(const TextureMirrorPtr& list) {
  return list == TTexture::tex_list ? TTexture::tex_list_id : TTexture::tex_list_all_id;
}

// Null when the file cannot be loaded. Otherwise the pixels are converted to 4 bytes each, which
// is the width x height RGBA layout that BufferToTex expects.
TPixmapPtr LoadRgbaPixmap(const std::string& file) {
  TPixmapPtr pixmap = LoadPixmap(file);
  return pixmap ? ConvertPixmap(pixmap, PF_RGBA8888) : nullptr;
}

}  // namespace

// ---- Registry and mirrors --------------------------------------------------------------------------

std::shared_ptr<TTexture> TTexture::CreateObject(Texture* texture) {
  // Fields are bound, and the mirrors joined, only when Bind hands back a wrapper.
  auto w = Bind<TTexture>(texture);
  if (w) w->InitFields();
  return w;
}

// Points each field at its engine member through the accessor index, then rebuilds both mirrors so
// the wrapper appears there, and marks it live. A null instance leaves everything unbound and
// exists at 0.
void TTexture::InitFields() {
  Texture* t = instance;
  if (t == nullptr) return;
  texture = commands::TextureUIntField(t, 1);
  flags = commands::TextureIntField(t, 5);
  blend = commands::TextureIntField(t, 6);
  coords = commands::TextureIntField(t, 7);
  u_scale = commands::TextureFloatField(t, 8);
  v_scale = commands::TextureFloatField(t, 9);
  u_pos = commands::TextureFloatField(t, 10);
  v_pos = commands::TextureFloatField(t, 11);
  angle = commands::TextureFloatField(t, 12);
  width = commands::TextureIntField(t, 14);
  height = commands::TextureIntField(t, 15);
  no_frames = commands::TextureIntField(t, 16);
  cube_face = commands::TextureIntField(t, 18);
  cube_mode = commands::TextureIntField(t, 19);
  AddList_(tex_list);
  AddList_(tex_list_all);
  exists = 1;
}

// Only the pointer fields need clearing. file(), frames() and the other accessors read instance at
// each call, so they go null once instance does.
void TTexture::UnbindFields() {
  texture = nullptr;
  flags = blend = coords = nullptr;
  u_scale = v_scale = u_pos = v_pos = angle = nullptr;
  width = height = no_frames = cube_face = cube_mode = nullptr;
}

// A wrapper that was already retired has no instance and returns at once, so a second Retire does
// nothing.
void TTexture::Retire() {
  if (instance == nullptr) return;
  // A shared pointer to this wrapper is needed for the mirrors' Remove to compare against.
  auto self = shared_from_this();
  for (const auto& list : {tex_list, tex_list_all}) {
    int& index = RunningIndexOf(list);
    // Loops because a texture can sit in a list several times. Each removal lowers the running
    // index by one, e.g. two copies with the index at 5 leave it at 3.
    while (list->Remove(self))
      if (index > 0) --index;
  }
  UnbindFields();
  exists = 0;
  instance = nullptr;
}

// Strings are looked up on each call because the engine may move them; a retired wrapper gets
// null.
const char* TTexture::file() const { return instance ? commands::TextureStringField(instance, 3) : nullptr; }
const char* TTexture::file_abs() const { return instance ? commands::TextureStringField(instance, 13) : nullptr; }
unsigned int* TTexture::frames() const { return instance ? commands::TextureUIntField(instance, 4) : nullptr; }
unsigned int* TTexture::framebuffer() const { return instance ? commands::TextureUIntField(instance, 17) : nullptr; }

// Texture lists are short and may hold one texture several times (and a second wrapper replaces
// the first for all of them), so taking an element in rebuilds the mirror.
void TTexture::AddList_(const TextureMirrorPtr& list) { CopyList_(list); }

// Does nothing for a list that is not one of the two mirrors.
void TTexture::CopyList_(const TextureMirrorPtr& list) {
  const std::vector<Texture*>* engine = EngineListOf(list);
  if (engine == nullptr) return;
  // The mirror is rebuilt in the engine list's order from the wrappers found by
  // instance_map.Mirrored, so a texture replaced by a newer wrapper shows that newer one.
  RebuildMirror(*list, *engine, [](Texture* t) { return instance_map.Mirrored(t); });
  // After the rebuild, the index equals the engine list's length, e.g. 3 for three entries.
  RunningIndexOf(list) = static_cast<int>(engine->size());
}

// ---- Making and loading ----------------------------------------------------------------------------

std::shared_ptr<TTexture> TTexture::CreateTexture(int w, int h, int new_flags, int frame_count) {
  // Flags and frame count pass straight to the engine; the wrapper is bound by CreateObject.
  return CreateObject(commands::CreateTexture(w, h, new_flags, frame_count));
}

std::shared_ptr<TTexture> TTexture::LoadTexture(const std::string& file_name, int load_flags) {
  // Pixmap road: the texture is made at the image's size with a single frame, and the RGBA pixels
  // are written into frame 0.
  if ((load_flags & kPixmapRoad) != 0) {
    TPixmapPtr pixmap = LoadRgbaPixmap(file_name);
    if (!pixmap) return nullptr;
    auto w = CreateTexture(pixmap->width, pixmap->height, load_flags, 1);
    if (w) w->BufferToTex(pixmap->pixels.data(), 0);
    return w;
  }
  auto w = CreateObject(commands::LoadTexture(file_name.c_str(), load_flags));
  // A null wrapper, or one whose texture has a width, is returned as the engine left it. Only a
  // zero-width texture takes the fallback below.
  if (!w || w->instance->width != 0) return w;
  // The engine found the file but its decoder could not read it: the pixmap loaders may.
  TPixmapPtr pixmap = LoadRgbaPixmap(file_name);
  // When the pixmap loaders fail too, the caller still gets the engine's zero-width texture.
  if (!pixmap) return w;
  Texture* t = w->instance;
  t->width = pixmap->width;
  t->height = pixmap->height;
  // A new name in place of the empty one the engine made, filled with the image's mipmaps.
  if (t->texture != 0) glDeleteTextures(1, &t->texture);
  glGenTextures(1, &t->texture);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  // Uploads the image and its mipmap chain into the name bound just above.
  engine::BuildMipmaps(GL_TEXTURE_2D, GL_TEXTURE_2D, pixmap->width, pixmap->height, pixmap->pixels.data());
  // Binds the fields again and rebuilds both mirrors now that the texture has its real size and
  // name.
  w->InitFields();
  w->BufferToTex(pixmap->pixels.data(), 0);
  return w;
}

std::shared_ptr<TTexture> TTexture::LoadAnimTexture(const std::string& file_name, int load_flags, int frame_width,
                                                    int frame_height, int first_frame, int frame_count) {
  return CreateObject(commands::LoadAnimTexture(file_name.c_str(), load_flags, frame_width, frame_height,
                                                first_frame, frame_count));
}

std::shared_ptr<TTexture> TTexture::LoadAlphaTexture(const std::string& file_name, int load_flags, int mask) {
  TPixmapPtr pixmap = LoadRgbaPixmap(file_name);
  if (!pixmap) return nullptr;
  // Mask 0 skips the loop, so the pixmap's own alpha is kept.
  if (mask != 0) {
    for (int y = 0; y < pixmap->height; ++y) {
      for (int x = 0; x < pixmap->width; ++x) {
        const uint32_t pixel = ReadPixel(pixmap, x, y);  // 0xAARRGGBB
        uint32_t m = pixel & static_cast<uint32_t>(mask);
        // The highest selected byte wins and is shifted down to 0-255. A blue-only mask needs no
        // shift.
        if (m & 0xFF000000u) {
          m >>= 24;
        } else if (m & 0x00FF0000u) {
          m >>= 16;
        } else if (m & 0x0000FF00u) {
          m >>= 8;
        }
        // Squares the channel on a 0-255 scale: red 200 under mask 0x00FF0000 gives 200*200/255 =
        // 156; 255 stays 255 and 0 stays 0.
        const auto new_alpha = static_cast<uint32_t>(m * (m / 255.0));
        // Colour bytes are kept; only the top byte is replaced.
        WritePixel(pixmap, x, y, (pixel & 0x00FFFFFFu) | (new_alpha << 24));
      }
    }
  }
  auto w = CreateTexture(pixmap->width, pixmap->height, load_flags, 1);
  if (w) w->BufferToTex(pixmap->pixels.data(), 0);
  return w;
}

// A brush without an engine instance gives no texture.
std::shared_ptr<TTexture> TTexture::GetBrushTexture(const std::shared_ptr<TBrush>& brush, int index) {
  Brush* b = TBrush::GetInstance(brush);
  return b ? GetObject(commands::GetBrushTexture(b, index)) : nullptr;
}

void TTexture::ClearTextureFilters() { commands::ClearTextureFilters(); }
void TTexture::TextureFilter(const std::string& text, int filter_flags) {
  commands::TextureFilter(text.c_str(), filter_flags);
}

// ---- File names and pixmaps ------------------------------------------------------------------------

namespace {
// The stream is closed at once; only the fact that it opened is used.
bool OpensForReading(const std::string& path) {
  TStreamPtr stream = OpenStream(path, true, false);
  if (!stream) return false;
  CloseStream(stream);
  return true;
}
}  // namespace

// Tries the name as given first, so a path that already works is never shortened.
int TTexture::FileFind(std::string& file_name) {
  if (OpensForReading(file_name)) return 1;
  for (char separator : {'\\', '/'}) {
    // Cuts everything up to the last separator. Backslashes are cut first, then slashes:
    // "a\\b/c.png" becomes "b/c.png", then "c.png".
    for (size_t at = file_name.find(separator); at != std::string::npos; at = file_name.find(separator))
      file_name = file_name.substr(at + 1);
  }
  if (OpensForReading(file_name)) return 1;
  // The log shows the shortened name, not the one that was passed in.
  DebugLog("ERROR: Cannot find texture: " + file_name);
  return 0;
}

std::string TTexture::FileAbs(const std::string& file_name) {
  // A name containing a colon is kept as given; any other name is prefixed with the current
  // directory. Backslashes in either part then become slashes.
  std::string result = file_name.find(':') == std::string::npos ? CurrentDir() + "/" + file_name : file_name;
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

// n=100 doubles 1, 2, 4 ... up to 128; n=0 or negative returns 1 without looping. The 2^30 cap
// stops the doubling before it overflows int.
int TTexture::Pow2Size(int n) {
  constexpr int kLargest = 1 << 30;
  int size = 1;
  while (size < n && size < kLargest) size *= 2;
  return size;
}

// A texture that has no entry in the map is ignored.
void TTexture::FreeObject(const Texture* texture) {
  if (!instance_map.Contains(texture)) return;
  instance_map.Forget(texture);
  // Rebuilding after Forget drops the forgotten wrapper from both mirrors and resets their running
  // indexes.
  CopyList_(tex_list);
  CopyList_(tex_list_all);
}

// A 100x64 pixmap is resized to 128x64. A 256x128 one is already a power of two on each side and
// is returned as the same object.
std::shared_ptr<TPixmap> TTexture::AdjustPixmap(const std::shared_ptr<TPixmap>& pixmap) {
  if (!pixmap) return nullptr;
  const int w = Pow2Size(pixmap->width);
  const int h = Pow2Size(pixmap->height);
  if (w == pixmap->width && h == pixmap->height) return pixmap;
  return ResizePixmap(pixmap, w, h);
}

std::shared_ptr<TPixmap> TTexture::ApplyAlpha(const std::shared_ptr<TPixmap>& pixmap) {
  if (!pixmap) return nullptr;
  TPixmapPtr source = ConvertPixmap(pixmap, PF_RGBA8888);
  TPixmapPtr result = CreatePixmap(source->width, source->height, PF_RGBA8888);
  if (!result) return nullptr;
  // Steps one 4-byte pixel at a time; i + 3 < size stops before a partial pixel.
  for (size_t i = 0; i + 3 < source->pixels.size(); i += 4) {
    const uint8_t* in = &source->pixels[i];
    uint8_t* out = &result->pixels[i];
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    // Alpha is the mean of the colour bytes: (30, 60, 90) gives 60.
    out[3] = static_cast<uint8_t>((in[0] + in[1] + in[2]) / 3.0);
  }
  return result;
}

// ---- Methods ---------------------------------------------------------------------------------------

void TTexture::BufferToTex(unsigned char* buffer, int frame) {
  // Nothing is written for a retired wrapper or a null buffer.
  if (instance && buffer) commands::BufferToTex(instance, buffer, frame);
}
void TTexture::TexToBuffer(unsigned char* buffer, int frame) {
  if (instance && buffer) commands::TexToBuffer(instance, buffer, frame);
}
void TTexture::BackBufferToTex(int frame) {
  if (instance) commands::BackBufferToTex(instance, frame);
}

namespace {
// The engine road needs OpenGL 2.1 and the test switch left off.
bool EngineRoad() { return GLEW_VERSION_2_1 && !TTexture::force_extension_road; }
Camera* CameraOf(const std::shared_ptr<TCamera>& camera) {
  return static_cast<Camera*>(TCamera::GetInstance(camera));
}
}  // namespace

// Does nothing without a live texture and a camera that has an engine instance.
void TTexture::CameraToTex(const std::shared_ptr<TCamera>& camera, int frame) {
  if (!instance || !CameraOf(camera)) return;
  if (EngineRoad())
    commands::CameraToTex(instance, CameraOf(camera), frame);
  else
    CameraToTexEXT(camera, 0);
  // Runs after either road, because the render pass rebuilds what the shadow volume mirrors
  // reflect.
  TShadowObject::RefreshVolumeMirrors();
}

void TTexture::DepthBufferToTex(const std::shared_ptr<TCamera>& camera) {
  if (!instance) return;
  if (EngineRoad())
    commands::DepthBufferToTex(instance, CameraOf(camera));
  else
    DepthBufferToTexEXT(camera, 0);
}

// ---- The framebuffer-extension road -----------------------------------------------------------------

namespace {

constexpr int kCubeMapFlag = 0x80;

// The face a cube texture renders into, by cube_face (4 is the negative, 5 the positive Y face);
// 0 for a value outside 0 to 5.
GLenum CubeFace(int cube_face) {
  // An index outside 0 to 5 returns 0, which AttachColour treats as drawing depth only.
  static const GLenum kFaces[6] = {
      GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
      GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y};
  return cube_face >= 0 && cube_face < 6 ? kFaces[cube_face] : 0;
}

// Colour storage for every image a first render may attach. A cube map's faces keep what was
// loaded or written into them: only faces without storage get some.
void AllocateColourImages(const Texture& t, bool cube) {
  // Null data reserves storage at the texture's size without uploading anything.
  if (cube)
    engine::AllocateCubeFaces(t);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

// Attaches the colour image, or detaches it and draws depth only (a framebuffer whose draw buffer
// names a missing attachment is incomplete, and every draw into it would fail).
void AttachColour(const Texture& t, GLenum image) {
  // Image 0 detaches the colour attachment by binding name 0.
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, image != 0 ? image : GL_TEXTURE_2D,
                            image != 0 ? t.texture : 0, 0);
  const GLenum buffer = image != 0 ? GL_COLOR_ATTACHMENT0_EXT : GL_NONE;
  glDrawBuffer(buffer);
  glReadBuffer(buffer);
}

// Depth, and stencil when the driver packs the two, in the render buffer; storage is set again on
// every call, so a change of the texture's size or of the packed flag is followed.
void AttachDepth(const Texture& t, unsigned int renderbuffer) {
  // Packed means one renderbuffer serves as both depth and stencil. Otherwise the stencil
  // attachment is cleared so that no stale stencil stays bound.
  const bool packed = THardwareInfo::PackedDepthStencil == 1;
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
  glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, packed ? GL_DEPTH24_STENCIL8_EXT : GL_DEPTH_COMPONENT, t.width,
                           t.height);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, renderbuffer);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                               packed ? renderbuffer : 0);
}

}  // namespace

// A GL name and a positive size are needed before a framebuffer can be built on the texture.
bool TTexture::CanRenderInto() const {
  return instance != nullptr && instance->texture != 0 && instance->width > 0 && instance->height > 0;
}

void TTexture::CameraToTexEXT(const std::shared_ptr<TCamera>& camera, int /*frame*/) {
  if (!CanRenderInto() || !CameraOf(camera)) return;
  const bool cube = (instance->flags & kCubeMapFlag) != 0;
  // Nothing is drawn when the engine cannot bind the texture for rendering.
  if (engine::BindForRender(*instance, cube)) RenderThroughExtension(camera, cube);
}

void TTexture::DepthBufferToTexEXT(const std::shared_ptr<TCamera>& camera, int /*frame*/) {
  if (!CanRenderInto() || (instance->flags & kCubeMapFlag) != 0) return;
  if (!engine::BindForRender(*instance, false)) return;
  if (CameraOf(camera)) {
    RenderThroughExtension(camera, false);
    return;
  }
  // The block that touches the top left corner of the screen.
  const int screen_height = TGlobal::height ? *TGlobal::height : instance->height;
  glBindTexture(GL_TEXTURE_2D, instance->texture);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, screen_height - instance->height, instance->width,
                   instance->height, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
}

// The pair is the engine texture's, made here when it has none yet (the engine's road makes and
// reuses the same one), so any wrapper of the texture finds it and FreeTexture deletes it.
void TTexture::RenderThroughExtension(const std::shared_ptr<TCamera>& camera, bool cube) {
  Texture& t = *instance;
  // The camera becomes current before rendering.
  TGlobal::current_camera = camera;
  const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  glBindTexture(target, t.texture);
  // A texture with no pair gets one from the engine. A pair whose first name is 0 has never had GL
  // objects made for it.
  if (t.framebuffer == nullptr) t.framebuffer = engine::NewFramebufferPair();
  if (t.framebuffer[0] == 0) {
    glGenFramebuffersEXT(1, &t.framebuffer[0]);
    glGenRenderbuffersEXT(1, &t.framebuffer[1]);
    // Colour storage is reserved only when the pair is first made; later renders reuse it.
    AllocateColourImages(t, cube);
  }
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.framebuffer[0]);
  AttachColour(t, cube ? CubeFace(t.cube_face) : GL_TEXTURE_2D);
  AttachDepth(t, t.framebuffer[1]);
  camera->Render();
  if (TGlobal::shadows_enabled && *TGlobal::shadows_enabled == 1) TShadowObject::Update(camera);
  // Binds the texture again because the render may have bound other textures, so mipmaps are built
  // for this one.
  glBindTexture(target, t.texture);
  glGenerateMipmapEXT(target);
  // Unbinding returns drawing to the window for whatever draws next.
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
}

// ---- Settings and queries --------------------------------------------------------------------------

void TTexture::TextureBlend(int new_blend) {
  // Each setting is forwarded only while the wrapper has an instance; a retired wrapper ignores
  // it.
  if (instance) commands::TextureBlend(instance, new_blend);
}
void TTexture::TextureCoords(int new_coords) {
  if (instance) commands::TextureCoords(instance, new_coords);
}
void TTexture::ScaleTexture(float u, float v) {
  if (instance) commands::ScaleTexture(instance, u, v);
}
void TTexture::PositionTexture(float u, float v) {
  if (instance) commands::PositionTexture(instance, u, v);
}
void TTexture::RotateTexture(float new_angle) {
  if (instance) commands::RotateTexture(instance, new_angle);
}
void TTexture::TextureFlags(int new_flags) {
  if (instance) commands::TextureFlags(instance, new_flags);
}
void TTexture::SetCubeFace(int face) {
  if (instance) commands::SetCubeFace(instance, face);
}
void TTexture::SetCubeMode(int new_mode) {
  if (instance) commands::SetCubeMode(instance, new_mode);
}
// A retired wrapper reports size 0 and an empty name.
int TTexture::TextureWidth() { return instance ? commands::TextureWidth(instance) : 0; }
int TTexture::TextureHeight() { return instance ? commands::TextureHeight(instance) : 0; }
std::string TTexture::TextureName() { return instance ? commands::TextureName(instance) : std::string(); }
void TTexture::FilterFlags() {
  if (instance) commands::FilterFlags(instance);
}
// The copy gets its own wrapper through CreateObject, which binds its fields and adds it to the
// mirrors.
std::shared_ptr<TTexture> TTexture::Copy() { return instance ? CreateObject(commands::TextureCopy(instance)) : nullptr; }
// Looks up the wrapper already filed for the texture the engine returns, without making a new one.
std::shared_ptr<TTexture> TTexture::TexInList() {
  return instance ? GetObject(commands::TexInList(instance, commands::TextureListField(instance, 2))) : nullptr;
}

void TTexture::FreeTexture() {
  // A material's wrapper keeps exists at 0 (its fields stay unbound), but its texture is freed all
  // the same: a live wrapper is one with an instance.
  if (instance == nullptr) return;
  // Holds a reference to this wrapper for the rest of the call.
  auto self = shared_from_this();
  Texture* t = instance;
  // The engine frees the texture first; the saved address then lets RetireAddress reach every
  // wrapper of it.
  commands::FreeTexture(t);
  RetireAddress(t);
}

// ---- TMaterial -------------------------------------------------------------------------------------

std::shared_ptr<TTexture> TMaterial::CreateObject(Texture* texture) { return Bind<TMaterial>(texture); }

// Made through TMaterial::CreateObject, so the material is filed but its fields stay unbound and
// it joins no mirror.
std::shared_ptr<TTexture> TMaterial::LoadMaterial(const std::string& file_name, int load_flags, int tile_width,
                                                  int tile_height, int first_tile, int tile_count) {
  return CreateObject(commands::LoadMaterial(file_name.c_str(), load_flags, tile_width, tile_height, first_tile,
                                             tile_count));
}
