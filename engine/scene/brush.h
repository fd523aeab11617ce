// Brush: the appearance of a surface or an entity (colour, alpha, shininess, blend mode, effect
// bits, a name and eight texture slots). Every entity holds one by value, every surface owns one.
// A brush refers to its textures and never owns them: freeing or copying a brush leaves every
// texture alone.
//
// Member order is part of the interface: the command layer reaches members by their 1-based
// position (no_texs 1 ... tex 11; the two custom blend factors have no code).
#pragma once

#include <string>

class Texture;

// Texture slots of a brush, numbered 0 to 7.
inline constexpr int kBrushTextureSlots = 8;

// Effect bits of a brush (fx): full bright, vertex colours, flat shading, no fog, both sides
// drawn, alpha from the vertex colours.
inline constexpr int kBrushFxFullBright = 1;
inline constexpr int kBrushFxVertexColours = 2;
inline constexpr int kBrushFxFlat = 4;
inline constexpr int kBrushFxNoFog = 8;
inline constexpr int kBrushFxNoCull = 16;
inline constexpr int kBrushFxAlphaVertex = 32;

// Blend modes of a brush (blend): 0 takes the other brush's, then alpha, multiply, add, and the
// custom pair of factors.
inline constexpr int kBrushBlendAlpha = 1;
inline constexpr int kBrushBlendMultiply = 2;
inline constexpr int kBrushBlendAdd = 3;
inline constexpr int kBrushBlendCustom = 6;

class Brush {
 public:
  int no_texs = 0;  // one more than the highest slot ever given a texture
  std::string name;
  float red = 1;  // colours 0 to 1 (the setters take 0 to 255)
  float green = 1;
  float blue = 1;
  float alpha = 1;
  float shine = 0;
  int blend = 0;  // 0 default, 1 alpha, 2 multiply, 3 add, 6 custom factors
  int fx = 0;     // effect bits
  unsigned int cache_frame[kBrushTextureSlots] = {};  // per slot, the GL name to bind (0 when empty)
  Texture* tex[kBrushTextureSlots] = {};              // per slot, the texture or none; not owned
  int blend_src = 1;  // custom source factor for blend 6 (GL_ONE: draws like no blending)
  int blend_dst = 0;  // custom destination factor for blend 6 (GL_ZERO)

  // A new brush of the given colour (0 to 255 per channel), alpha 1, no textures. Caller owns it.
  static Brush* CreateBrush(float red, float green, float blue);
  // A new white brush (alpha 1, no name) holding the texture that Texture::LoadTexture(file,
  // flags) gives in slot 0. That texture's u_scale and v_scale become the given values themselves,
  // for every other user of the shared texture too. When no texture loads, the brush has none.
  // Caller owns it.
  static Brush* LoadBrush(std::string file, int flags, float u_scale, float v_scale);
  // A new brush equal to this one in every member; the textures are shared. Caller owns it.
  Brush* Copy() const;
  // Deletes the brush; its textures are untouched. No brush is a no-op.
  static void FreeBrush(Brush* brush);

  void BrushColor(float red, float green, float blue);  // 0 to 255, stored divided by 255
  void BrushAlpha(float alpha);
  void BrushShininess(float shine);
  // Puts the texture into slot index (0 to 7; other slots are ignored). A texture of three or
  // more frames binds frame `frame`, clamped to its frames. A null texture empties the slot.
  void BrushTexture(Texture* texture, int frame, int index);
  void BrushBlend(int blend);
  void BrushFX(int fx);
  void NameBrush(const std::string& name);
  // The texture in slot index, or none (also for a slot outside 0 to 7).
  Texture* GetBrushTexture(int index) const;
  // 1 when the two brushes look the same: colour, alpha, shine, blend, fx, slot count and, for
  // every slot, the same GL name, blend and coordinate set. Names, cached frames and custom
  // factors do not count. Both none gives 1, one none 0.
  static int CompareBrushes(const Brush* a, const Brush* b);
};

// The factor that turns a 0 to 255 colour component into 0 to 1, applied in double precision.
inline constexpr double kColourScale = 0.00392156862745098;
