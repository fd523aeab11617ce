// Texture wrappers: TTexture (an engine Texture with its fields, the mirrors of the engine's two
// texture lists, a second load road through the framework's pixmap loaders and alpha from a colour
// mask), TMaterial (a 3D texture; fields left unbound) and TTextureFilter (the record of one load
// filter). Render to texture forwards to the engine; only the framebuffer-extension road for
// drivers before OpenGL 2.1 draws here, and it keeps its framebuffer pair in the engine texture
// like the engine's own road, so every wrapper of a texture shares one pair and FreeTexture
// deletes it.
//
// Lifetime: a texture wrapper is live until its texture is freed (FreeTexture, or the world clear
// with its texture flag for loaded textures and materials). The engine keeps freed texture records, but their
// wrappers read exists 0 and do nothing from then on.
#pragma once

#include <memory>
#include <string>

#include "binding/wrapper.h"

class Texture;
class TBrush;
class TCamera;
class TPixmap;

class TTexture;
using TextureMirror = TList<TTexture>;
using TextureMirrorPtr = std::shared_ptr<TextureMirror>;

class TTexture : public FamilyWrapper<TTexture, Texture> {
 public:
  unsigned int* texture = nullptr;  // the GL name
  int* flags = nullptr;
  int* blend = nullptr;
  int* coords = nullptr;
  float *u_scale = nullptr, *v_scale = nullptr, *u_pos = nullptr, *v_pos = nullptr, *angle = nullptr;
  int *width = nullptr, *height = nullptr, *no_frames = nullptr;
  int *cube_face = nullptr, *cube_mode = nullptr;
  int exists = 0;
  // Resolved at each call: strings and the frame array move when the engine changes them.
  const char* file() const;
  const char* file_abs() const;
  unsigned int* frames() const;
  unsigned int* framebuffer() const;

  static const TextureMirrorPtr tex_list;      // mirror of the engine's distinct loaded textures
  static const TextureMirrorPtr tex_list_all;  // mirror of every texture a load handed out
  static int tex_list_id;
  static int tex_list_all_id;

  static std::shared_ptr<TTexture> CreateObject(Texture* texture);
  // The key leaves the map, and the wrapper the texture mirrors held leaves them with it.
  static void FreeObject(const Texture* texture);
  virtual void InitFields();
  void Retire() override;
  static void AddList_(const TextureMirrorPtr& list);
  static void CopyList_(const TextureMirrorPtr& list);

  static std::shared_ptr<TTexture> CreateTexture(int width, int height, int flags, int frames);
  // Flag 0x1000 loads through the framework's pixmap loaders alone; otherwise the engine loads,
  // and a file its decoder cannot read is loaded through the pixmap loaders into the same texture.
  static std::shared_ptr<TTexture> LoadTexture(const std::string& file, int flags);
  static std::shared_ptr<TTexture> LoadAnimTexture(const std::string& file, int flags, int frame_width,
                                                   int frame_height, int first_frame, int frame_count);
  // Alpha from the channel the mask selects; mask 0 keeps the image's own alpha.
  static std::shared_ptr<TTexture> LoadAlphaTexture(const std::string& file, int flags, int mask);
  static std::shared_ptr<TTexture> GetBrushTexture(const std::shared_ptr<TBrush>& brush, int index);
  static void ClearTextureFilters();
  static void TextureFilter(const std::string& text, int flags);
  // 1 when the file opens as named, else tries the bare file name; file keeps the bare name then.
  static int FileFind(std::string& file);
  static std::string FileAbs(const std::string& file);
  // The smallest power of two at least n (1 for n up to 1); sizes past the largest int power
  // of two, 2^30, give 2^30.
  static int Pow2Size(int n);
  static std::shared_ptr<TPixmap> AdjustPixmap(const std::shared_ptr<TPixmap>& pixmap);
  static std::shared_ptr<TPixmap> ApplyAlpha(const std::shared_ptr<TPixmap>& pixmap);

  // ---- Render to texture ----
  // The buffer holds width x height RGBA bytes.
  void BufferToTex(unsigned char* buffer, int frame);
  void TexToBuffer(unsigned char* buffer, int frame);
  void BackBufferToTex(int frame);
  // The engine's camera forms on OpenGL 2.1 or later, else the extension road below; the shadow
  // volumes' surface mirrors follow what the pass built.
  void CameraToTex(const std::shared_ptr<TCamera>& camera, int frame);
  void DepthBufferToTex(const std::shared_ptr<TCamera>& camera);
  // The extension road: the camera (which becomes current_camera) renders into the texture's
  // colour image (a cube texture's face of cube_face; a face outside 0 to 5 gets nothing and only
  // depth is drawn) beside a depth render buffer, with stencil when the driver packs the two.
  void CameraToTexEXT(const std::shared_ptr<TCamera>& camera, int frame);
  // No camera: copies the depth buffer's top-left block of the texture's size into it. With a
  // camera: CameraToTexEXT on a 2D texture. Cube textures take no depth.
  void DepthBufferToTexEXT(const std::shared_ptr<TCamera>& camera, int frame);
  // Test switch: the camera forms take the extension road whatever the driver's version.
  static inline bool force_extension_road = false;

  // ---- Settings and queries ----
  void TextureBlend(int blend);
  void TextureCoords(int coords);
  void ScaleTexture(float u_scale, float v_scale);
  void PositionTexture(float u_pos, float v_pos);
  void RotateTexture(float angle);
  void TextureFlags(int flags);
  void SetCubeFace(int face);
  void SetCubeMode(int mode);
  int TextureWidth();
  int TextureHeight();
  std::string TextureName();
  void FilterFlags();
  std::shared_ptr<TTexture> Copy();
  std::shared_ptr<TTexture> TexInList();
  // Takes the texture off both mirrors, frees it in the engine and retires every wrapper of it.
  void FreeTexture();

 protected:
  virtual void UnbindFields();

 private:
  bool CanRenderInto() const;
  void RenderThroughExtension(const std::shared_ptr<TCamera>& camera, bool cube);
};

class TMaterial : public TTexture {
 public:
  // Filed in the texture map with its instance set; its fields stay unbound and it joins no mirror.
  static std::shared_ptr<TTexture> CreateObject(Texture* texture);
  static std::shared_ptr<TTexture> LoadMaterial(const std::string& file, int flags, int tile_width,
                                                int tile_height, int first_tile, int tile_count);
  void InitFields() override {}
};

class TTextureFilter : public Object {
 public:
  std::string Text;
  int flags = 0;
};
