// Shader materials: one GLSL program with up to 255 named texture slots and a list of uniform
// bindings that are read again at every draw.
//
// Renderers call Activate right before drawing a surface (or an interleaved vertex array) and
// Deactivate right after. The Set... operations write a value into the program at once; the
// Use... operations record where to read a value from (a variable of the caller, a built-in
// matrix, a surface's vertex array), so a variable the application changes shows in the next draw
// without further calls. The caller's variables must outlive the bindings; a surface is the
// engine's own, and its deletion drops every binding that names it from every shader.
//
// One shader may be the world's ambient shader (Global::ambient_shader): its program stays in use
// between draws, and every other shader hands the program back to it after drawing.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class ProgramObject;
class Surface;
class Texture;

// A texture in a shader slot, drawn on the texture unit of the slot's position. The texture is
// not owned.
struct TextureSlot {
  std::string name;         // sampler uniform
  Texture* texture = nullptr;
  int32_t index = 0;        // value given to the sampler: the slot position
  int32_t is_material = 0;  // 1 for a 3D texture

  TextureSlot(const std::string& name, int32_t index, Texture* texture);
};

// One value pushed at every activation. p1..p4 point at what is read (see the kinds); for
// kSurface, p1 is the surface (or null: the one being drawn) and p2 holds the attribute set
// number itself.
struct UniformBinding {
  enum Kind : int32_t {
    kFloat = 0, kFloat2 = 1, kFloat3 = 2, kFloat4 = 3,
    kInteger = 4, kInteger2 = 5, kInteger3 = 6, kInteger4 = 7,
    kSurface = 9,
    kModelMatrix = 10, kViewMatrix = 11, kProjectionMatrix = 12, kModelViewMatrix = 13,
  };

  std::string name;  // uniform or attribute
  int32_t kind = 0;
  void* p1 = nullptr;
  void* p2 = nullptr;
  void* p3 = nullptr;
  void* p4 = nullptr;
};

class Shader {
 public:
  static constexpr int kSlotCount = 255;

  int32_t tex_count = 0;  // number of texture and material slot calls made
  std::array<std::unique_ptr<TextureSlot>, kSlotCount> slots;  // slot i draws on unit i
  ProgramObject* program = nullptr;  // null when GL gave no program
  int32_t serial = 0;
  std::string name;
  bool samplers_dirty = false;  // sampler uniforms are set again at the next activation
  std::vector<UniformBinding> bindings;

  static int32_t next_serial;       // serial of the next shader
  static uint32_t ambient_program;  // GL program the ambient shader last put in use; 0 none
  // Told of every shader about to be freed, by a layer above that keeps shaders the engine does
  // not know of (terrains); installed once, null when nothing listens.
  using FreeListener = void (*)(const Shader*);
  static inline constinit FreeListener free_listener = nullptr;

  // A new material; an empty name becomes "NoName". Its program is named after it and its
  // serial. The caller frees it with FreeShader.
  static Shader* CreateShaderMaterial(const std::string& name);
  // Compile each stage whose file (or text) is not empty and attach it, vertex first. 1 when every
  // stage given compiled and linked, else 0 (the program keeps what did link). 0 without program.
  int LoadShader(const std::string& vertex_file, const std::string& fragment_file);
  int CreateShader(const std::string& vertex_source, const std::string& fragment_source);
  // Frees the program, its shader objects and this shader. No surface keeps it as its material
  // (listed by a mesh or not) and it stops being the ambient shader. A shader without a program
  // is left as it is.
  void FreeShader();

  // Put a texture (or a 3D material) into slot `index` (0 to 254), replacing what was there; its
  // sampler is set at the next activation. Refused (null, or an unchanged count) for another
  // index or a null texture.
  Texture* ShaderTexture(Texture* texture, const std::string& name, int index);
  int ShaderMaterial(Texture* material, const std::string& name, int index);

  void SetFloat(const std::string& name, float x);
  void SetFloat2(const std::string& name, float x, float y);
  void SetFloat3(const std::string& name, float x, float y, float z);
  void SetFloat4(const std::string& name, float x, float y, float z, float w);
  void SetInteger(const std::string& name, int32_t x);
  void SetInteger2(const std::string& name, int32_t x, int32_t y);
  void SetInteger3(const std::string& name, int32_t x, int32_t y, int32_t z);
  void SetInteger4(const std::string& name, int32_t x, int32_t y, int32_t z, int32_t w);

  // Bindings to the caller's variables, which must outlive them; a call with a null address adds
  // nothing.
  void UseFloat(const std::string& name, float* x);
  void UseFloat2(const std::string& name, float* x, float* y);
  void UseFloat3(const std::string& name, float* x, float* y, float* z);
  void UseFloat4(const std::string& name, float* x, float* y, float* z, float* w);
  void UseInteger(const std::string& name, int32_t* x);
  void UseInteger2(const std::string& name, int32_t* x, int32_t* y);
  void UseInteger3(const std::string& name, int32_t* x, int32_t* y, int32_t* z);
  void UseInteger4(const std::string& name, int32_t* x, int32_t* y, int32_t* z, int32_t* w);
  // The attribute `name` fed from a vertex array of `surface` (null: the one being drawn), by
  // attribute set (ProgramObject::SetAttributeArray). When the surface is deleted the binding
  // goes (ShadersForgetSurface).
  void UseSurface(const std::string& name, Surface* surface, int set);
  // Mode 0 model, 1 view, 2 projection, 3 model-view matrix; other modes add nothing.
  void UseMatrix(const std::string& name, int mode);

  // Around one draw. `model` is the drawn entity's world matrix (null: identity); meshes pass
  // their surface and no array, terrains no surface and their interleaved array.
  void Activate(const float* model, Surface* surface, const float* vertices);
  void Deactivate();

  // Called for every surface about to be deleted: each live shader drops the bindings that feed
  // an attribute from it.
  static void ShadersForgetSurface(const Surface* surface);

 private:
  Shader() = default;
  // Every shader from CreateShaderMaterial until FreeShader deletes it.
  static inline constinit std::vector<Shader*> live_shaders_{};
  // A program with at least one linked stage. GL refuses to put a program that never linked in
  // use (with an error at every draw), so such a shader behaves as a material without a program.
  bool Usable() const;
  void TurnOn();
  void TurnOff();
  void PushBinding(const UniformBinding& b, const float* model, Surface* surface, const float* vertices);
  void SetSamplers();
  int SlotsInUse(int limit) const;
  int AddStages(const std::string& vertex, const std::string& fragment, bool from_files);
  int AddSlot(Texture* texture, const std::string& name, int index, int32_t is_material);
  void AddBinding(const std::string& name, int32_t kind, std::initializer_list<void*> addresses);
  template <typename Write>
  void WithProgram(Write write);
};
