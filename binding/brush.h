// Brush and animation wrappers: TBrush (an engine Brush: colour, alpha, shininess, blend, effects
// and eight texture slots), TAnimation (the engine's mesh-animation steps) and TAnimationKeys (a
// bone's per-frame keys).
//
// A brush wrapper made for a brush that an entity or a surface holds (`embedded`) dies with its
// holder and never frees the engine brush: only brushes the application made (CreateBrush,
// LoadBrush, GetEntityBrush, Copy ...) are freed by FreeBrush.
#pragma once

#include <memory>
#include <string>

#include "binding/wrapper.h"

class AnimationKeys;
class Brush;
class TEntity;
class TMesh;
class TSurface;
class TTexture;

class TBrush : public FamilyWrapper<TBrush, Brush> {
 public:
  int* no_texs = nullptr;
  float *red = nullptr, *green = nullptr, *blue = nullptr, *alpha = nullptr, *shine = nullptr;
  int* blend = nullptr;
  int* fx = nullptr;
  unsigned int* cache_frame = nullptr;  // eight entries
  std::shared_ptr<TTexture> tex[8];
  int exists = 0;
  bool embedded = false;  // the brush belongs to an entity or a surface
  const char* name() const;  // the brush name, read at each call (null once retired)

  static std::shared_ptr<TBrush> CreateObject(Brush* brush);
  // The wrapper of a brush held by an entity or surface: GetObject, else a new embedded wrapper.
  static std::shared_ptr<TBrush> GetOrCreateEmbedded(Brush* brush);
  void InitFields();
  void Retire() override;

  static std::shared_ptr<TBrush> CreateBrush(float red, float green, float blue);
  static std::shared_ptr<TBrush> LoadBrush(const std::string& file, int flags, float u_scale, float v_scale);
  static std::shared_ptr<TBrush> GetEntityBrush(const std::shared_ptr<TEntity>& entity);
  static std::shared_ptr<TBrush> GetSurfaceBrush(const std::shared_ptr<TSurface>& surface);
  static int CompareBrushes(const std::shared_ptr<TBrush>& a, const std::shared_ptr<TBrush>& b);
  std::shared_ptr<TTexture> GetBrushTexture(int index);
  std::string BrushName();
  void NameBrush(const std::string& name);
  void BrushColor(float red, float green, float blue);
  void BrushAlpha(float alpha);
  void BrushShininess(float shine);
  void BrushTexture(const std::shared_ptr<TTexture>& texture, int frame, int index);
  void BrushBlend(int blend);
  void BrushFX(int fx);
  std::shared_ptr<TBrush> Copy();
  // Frees the engine brush (when the application owns it), forgets the wrappers of its slot
  // textures and empties the slots, and forgets the wrapper; the textures live on. A second call
  // does nothing.
  void FreeBrush();
};

class TAnimation : public Object {
 public:
  static void AnimateMesh(const std::shared_ptr<TEntity>& entity, float time, int first_frame, int last_frame);
  static void AnimateMesh2(const std::shared_ptr<TEntity>& entity, float time, int first_frame, int last_frame);
  static void AnimateMesh3(const std::shared_ptr<TEntity>& entity);
  static void VertexDeform(const std::shared_ptr<TEntity>& mesh);
};

class TAnimationKeys : public FamilyWrapper<TAnimationKeys, AnimationKeys> {
 public:
  int* frames = nullptr;
  // The key arrays, resolved at each call: the engine moves them when it resizes them.
  int* flags() const;
  float* px() const;
  float* py() const;
  float* pz() const;
  float* sx() const;
  float* sy() const;
  float* sz() const;
  float* qw() const;
  float* qx() const;
  float* qy() const;
  float* qz() const;

  std::shared_ptr<AnimationKeys> owned;  // a record of CreateAnimationKeys or Copy (not a bone's)

  static std::shared_ptr<TAnimationKeys> CreateObject(AnimationKeys* keys);
  void InitFields();
  void Retire() override;
  static std::shared_ptr<TAnimationKeys> CreateAnimationKeys();
  std::shared_ptr<TAnimationKeys> Copy();
};
