// TShader: the wrapper of one engine Shader (a shader material: GLSL program, texture slots and
// uniform bindings). Every operation forwards to the command layer; the Use commands bind the
// caller's own variables by address, so the game's state drives the uniforms at every draw.
// TStencil: the wrapper of one engine Stencil (a mask drawn from meshes into the stencil buffer).
// TShadowObject: the wrapper of one engine ShadowObject (the stencil shadow volume of one caster).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "binding/wrapper.h"

class Shader;
class ShadowObject;
class Stencil;
class TCamera;
class TEntity;
class TMesh;
class TSurface;
class TTexture;

class TShader : public FamilyWrapper<TShader, Shader> {
 public:
  static inline InstanceMap<TShader>& shader_map = instance_map;

  static std::shared_ptr<TShader> CreateObject(Shader* shader);
  static std::shared_ptr<TShader> LoadShader(const std::string& name, const std::string& vertex_file,
                                             const std::string& fragment_file);
  static std::shared_ptr<TShader> CreateShader(const std::string& name, const std::string& vertex_source,
                                               const std::string& fragment_source);
  void ShadeSurface(const std::shared_ptr<TSurface>& surface);
  void ShadeMesh(const std::shared_ptr<TMesh>& mesh);
  void ShadeEntity(const std::shared_ptr<TEntity>& entity);
  std::shared_ptr<TTexture> ShaderTexture(const std::shared_ptr<TTexture>& texture, const std::string& name, int slot);
  void ShaderMaterial(const std::shared_ptr<TTexture>& material, const std::string& name, int slot);
  void SetFloat(const std::string& name, float x);
  void SetFloat2(const std::string& name, float x, float y);
  void SetFloat3(const std::string& name, float x, float y, float z);
  void SetFloat4(const std::string& name, float x, float y, float z, float w);
  void SetInteger(const std::string& name, int x);
  void SetInteger2(const std::string& name, int x, int y);
  void SetInteger3(const std::string& name, int x, int y, int z);
  void SetInteger4(const std::string& name, int x, int y, int z, int w);
  void UseFloat(const std::string& name, float* x);
  void UseFloat2(const std::string& name, float* x, float* y);
  void UseFloat3(const std::string& name, float* x, float* y, float* z);
  void UseFloat4(const std::string& name, float* x, float* y, float* z, float* w);
  void UseInteger(const std::string& name, int* x);
  void UseInteger2(const std::string& name, int* x, int* y);
  void UseInteger3(const std::string& name, int* x, int* y, int* z);
  void UseInteger4(const std::string& name, int* x, int* y, int* z, int* w);
  void UseSurface(const std::string& name, const std::shared_ptr<TSurface>& surface, int array_number);
  void UseMatrix(const std::string& name, int kind);
  // This shader becomes the engine's ambient shader (surfaces made afterwards start with it).
  void AmbientShader();
  // Frees the engine shader and retires every wrapper of it; a second call does nothing.
  void FreeShader();
};

class TStencil : public FamilyWrapper<TStencil, Stencil> {
 public:
  static inline InstanceMap<TStencil>& stencil_map = instance_map;

  static std::shared_ptr<TStencil> CreateObject(Stencil* stencil);
  static std::shared_ptr<TStencil> CreateStencil();
  void StencilAlpha(float alpha);
  void StencilClsColor(float red, float green, float blue);  // 0 to 255 each
  void StencilClsMode(int clear_color, int clear_depth);
  // The mesh leaves the scene walk (and its parent's child mirror) and joins the mask with mode
  // 1 add, -1 subtract, 2 or -2 by facing.
  void StencilMesh(const std::shared_ptr<TMesh>& mesh, int mode);
  // mode: 0 not equal, 1 equal, 2 less or equal, 3 greater or equal; offset is added to the
  // stencil base to give the reference value.
  void StencilMode(int mode, int offset);
  // Draws the stencil's mask and limits later drawing to it; no object turns the stencil test off.
  static void UseStencil(const std::shared_ptr<TStencil>& stencil);
  // Frees the engine stencil (not its meshes) and retires every wrapper of it; a second call does
  // nothing.
  void FreeStencil();
};

class TShadowObject;
using ShadowMirror = TList<TShadowObject>;

// TShadowObject: the wrapper of one engine ShadowObject (the stencil shadow volume of one caster
// mesh). Its fields point into the engine object; the class-wide globals point at the engine's
// shadow statics once InitGlobals has run. The volume mesh's wrapper goes when the engine frees
// the mesh, like every entity wrapper.
class TShadowObject : public FamilyWrapper<TShadowObject, ShadowObject> {
 public:
  std::shared_ptr<TMesh> Parent;      // the caster's wrapper, no object when it has none
  int* cnt_tris = nullptr;            // the caster's triangle count minus one
  std::shared_ptr<TMesh> ShadowMesh;  // the mesh that carries the volume
  std::shared_ptr<TSurface> ShadowVolume;  // always no object
  uint8_t *Render = nullptr, *Static = nullptr, *VCreated = nullptr;
  int exists = 0;

  static const std::shared_ptr<ShadowMirror> shadow_list;  // mirror of the engine's shadow list
  static int shadow_list_id;
  static float* VolumeLength;
  static uint8_t* VolumeCaps;
  static int* LightShift;
  static float *LightPosX, *LightPosY, *LightPosZ;
  static int* StencilClear;
  static float *ShadowRed, *ShadowGreen, *ShadowBlue, *ShadowAlpha;

  static void InitGlobals();
  static std::shared_ptr<TShadowObject> CreateObject(ShadowObject* shadow);
  void InitFields();
  void Retire() override;
  static void AddList_(const std::shared_ptr<ShadowMirror>& list);
  static void CopyList_(const std::shared_ptr<ShadowMirror>& list);

  // A shadow for the mesh; a static one builds its volume once. No object for no mesh.
  static std::shared_ptr<TShadowObject> CreateShadow(const std::shared_ptr<TMesh>& mesh, int static_shadow);
  // Frees the engine shadow with its volume mesh and retires their wrappers; a second call does
  // nothing.
  void FreeShadow();
  // Frees every engine shadow, on the shadow list or taken off it, and retires the wrappers: the
  // world clear of entities frees every caster, so nothing is left for them to do.
  static void FreeAll();
  // A shadow pass may give a volume mesh surfaces (its freed surface made again, a large volume
  // split): the volume wrappers' surface mirrors are rebuilt from the engine lists.
  static void RefreshVolumeMirrors();
  static void ShadowInit();
  void RemoveShadowfromMesh(const std::shared_ptr<TMesh>& mesh);
  static void Update(const std::shared_ptr<TCamera>& camera);
  static void RenderVolume();
  void UpdateAnim();
  void Init();
  void InitShadow();
  void UpdateCaster();
  static void ShadowRenderWorldZFail();
  // The volume is built again at the next shadow pass.
  void ResetShadow();
};
