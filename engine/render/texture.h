// The texture record: one OpenGL texture object and the way surfaces use it (file, flags, blend,
// coordinate set, 2D transform, animation frames, cube-map settings, texture-environment triples).
// Brushes and shader slots hold plain pointers to textures and never own them.
//
// Ownership. Loaded textures belong to the registry, which keeps each record allocated until the
// program ends and deletes it then (tex_list only names the ones not yet freed), and so do
// materials (Materials() names the ones not yet freed); created textures and copies belong to
// whoever made them. Every holder (entity and surface brushes, sprite and particle
// batches, shader slots) keeps a plain pointer and never frees it. FreeTexture releases a texture
// for every holder at once, but never deletes the record: it takes it off both lists, deletes its
// GL names, sets `texture` to 0 and empties `frames`, and the record stays allocated for the rest
// of the run. So a pointer that a holder keeps is always safe to read, and a holder that finds
// `texture` == 0 draws that slot untextured (without binding any GL name it cached earlier, such
// as a brush's `cache_frame`). Calling FreeTexture again on a freed record does nothing. Every
// record must come from new (as the loaders and Copy make them): freed records, like loaded
// ones, are deleted when the program ends, so no record may be read from a static destructor.
//
// Member order is part of the interface: the command layer reaches members by their 1-based
// position in this declaration, statics counted (texture 1, tex_list 2, file 3 ... tex_list_all 20).
// The registries are constant-initialised, so they exist before any program code runs.
#pragma once

#include <string>
#include <vector>

class Camera;

// Texture flags (the flags of a load, Texture::flags): colour, alpha, masked, mipmapped, clamped
// in u, clamped in v, sphere map, cube map.
inline constexpr int kTextureColour = 1;
inline constexpr int kTextureAlpha = 2;
inline constexpr int kTextureMasked = 4;
inline constexpr int kTextureMipmap = 8;
inline constexpr int kTextureClampU = 16;
inline constexpr int kTextureClampV = 32;
inline constexpr int kTextureSphereMap = 64;
inline constexpr int kTextureCubeMap = 128;

class Texture {
 public:
  unsigned int texture = 0;  // GL name; for an animation strip the name of frame 0
  // The distinct textures made by the loaders, searched when a load may share.
  static inline constinit std::vector<Texture*> tex_list{};
  std::string file;                 // resolved path the texture came from; empty when created
  std::vector<unsigned int> frames;  // GL names of the frames of a strip of three or more frames
  int flags = 0;                    // load and render flags, after the filters
  int blend = 2;                    // texture blend mode (2 modulate)
  int coords = 0;                   // texture-coordinate set, 0 or 1
  float u_scale = 1;                // 1 / the scale given to the scaling command
  float v_scale = 1;
  float u_pos = 0;  // minus the offset given to the positioning command
  float v_pos = 0;
  float angle = 0;  // degrees
  std::string file_abs;
  int width = 0;  // pixels of one frame, face or tile
  int height = 0;
  int no_frames = 1;
  // Framebuffer and depth-stencil renderbuffer names, null before the first camera form. Copies
  // share the pair; FreeTexture deletes the names and zeroes them (the pair itself lives on).
  unsigned int* framebuffer = nullptr;
  int cube_face = 0;
  int cube_mode = 1;  // 1 reflection map, 2 normal map
  // One entry per texture handed out by a load, repeats included.
  static inline constinit std::vector<Texture*> tex_list_all{};
  int texenv_target[12] = {};
  int texenv_pname[12] = {};
  int texenv_param[12] = {};
  int texenv_count = 0;  // valid triples, 0 to 12

  // ---- Loading (each returns a texture or null; see the file comment for who owns what) ----

  // Loads an image file (".dds" through the DDS reader, anything else through the image decoder;
  // flag 128 cuts a strip of six faces into a cube map). Shared by resolved name and filtered
  // flags. Null when the name resolves to nothing or a DDS file is refused.
  static Texture* LoadTexture(std::string file, int flags);
  // An animation strip cut into frames of frame_width x frame_height, left to right then top to
  // bottom; two or fewer frames (or no whole frame column, or more frames than memory allows)
  // give one texture of the whole image.
  // first_frame is not used. Shared like LoadTexture.
  static Texture* LoadAnimTexture(std::string file, int flags, int frame_width, int frame_height, int first_frame,
                                  int frame_count);
  // A 3D texture of tile_count tiles cut from a tile sheet, one slice each (a "material"); never
  // shared, on no list but Materials(). first_tile is not used.
  static Texture* LoadMaterial(std::string file, int flags, int tile_width, int tile_height, int first_tile,
                               int tile_count);
  // The materials loaded and not yet freed, oldest first: the world clear with its texture flag
  // frees them.
  static const std::vector<Texture*>& Materials();
  // A new GL name of the given size and no storage (render-to-texture allocates it); on no list.
  // frames is not read.
  static Texture* CreateTexture(int width, int height, int flags = 0, int frames = 1);
  // Releases the texture for every holder: off both lists, GL names deleted (its framebuffer
  // pair too), texture set to 0.
  void FreeTexture();
  // A new record with the same GL name and settings, no environment triples, on no list.
  Texture* Copy();

  // ---- Render to texture (render_to_texture.cpp) ----
  // A cube map (flag 128) works on the face of cube_face (0 -X, 1 +Z, 2 +X, 3 -Z, 4 -Y, 5 +Y);
  // another face does nothing. A texture of no size, past the driver's limits or freed is left
  // as it is, and so is the GL state. A cube map whose width and height differ, or a texture
  // whose GL texture is not of the kind its flags name (2D or cube map), is left so too, with a
  // line. The first write into a cube map gives all six faces storage. The camera forms need
  // framebuffer objects and do nothing without them. frame is not used.

  // Uploads width x height RGBA bytes with mipmaps.
  void BufferToTex(const unsigned char* buffer, int frame = 0);
  // Copies the lower-left width x height rectangle of the read buffer; mipmaps follow.
  void BackBufferToTex(int frame = 0);
  // Renders the camera into the texture through the texture's framebuffer pair (made on first
  // use, kept until FreeTexture). The camera becomes Global::camera_in_use.
  void CameraToTex(Camera* camera, int frame = 0);
  // Reads level 0 as width x height RGBA bytes into buffer.
  void TexToBuffer(unsigned char* buffer, int frame = 0);
  // Fills the texture with depth: from the current depth buffer (no camera) or by rendering the
  // camera into it.
  void DepthBufferToTex(Camera* camera);

  // ---- Settings ----

  void TextureBlend(int blend);
  void TextureCoords(int coords);
  void ScaleTexture(float u_scale, float v_scale);  // stores 1/u and 1/v
  void PositionTexture(float u_pos, float v_pos);   // stores -u and -v
  void RotateTexture(float angle);                  // degrees
  std::string TextureName();                        // the resolved file name

  // ---- Filters and sharing ----

  // Appends a filter: every texture loaded, cut or created afterwards whose file name contains
  // text (case-sensitive; empty text matches every name) gets flags added.
  static void TextureFilter(std::string text, int flags);
  static void ClearTextureFilters();
  // ORs into flags the flags of every filter whose text occurs in file.
  void FilterFlags();
  // The first texture of list with this one's file and flags, else null.
  Texture* TexInList(const std::vector<Texture*>& list);
};

struct TextureFilterEntry {
  std::string text;
  int flags = 0;
};

// The texture filters, in the order they were added.
inline constinit std::vector<TextureFilterEntry> tex_filter_list{};

// Copies the width x height rectangle whose top-left pixel is (x, y) out of a source image of
// source_width x source_height pixels into a tightly packed destination. Parts of the rectangle
// outside the source come out as zero bytes.
void CopyPixels(const unsigned char* source, int source_width, int source_height, int x, int y,
                unsigned char* destination, int width, int height, int bytes_per_pixel);
