// Shader materials: creation and loading, texture slots, Set/Use operations, and the activation
// that renderers wrap around each draw. Depends on ProgramObject/ShaderObject, Global (ambient
// shader, camera being rendered, buffer threshold), Camera, Texture, and Surface (the registry of
// live surfaces, to drop a freed material from every surface, and the forgetters, to drop a
// deleted surface from every binding).
#include "engine/render/shader.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/fixed_texturing.h"
#include "engine/render/program_object.h"
#include "engine/render/shader_object.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"

int32_t Shader::next_serial = 0;
uint32_t Shader::ambient_program = 0;

TextureSlot::TextureSlot(const std::string& name, int32_t index, Texture* texture)
    : name(name), texture(texture), index(index) {}

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The world and projection matrices of the camera being rendered; the identity for both when no
// camera is being rendered.
void RenderedCamera(float world[16], float projection[16]) {
  std::memcpy(world, kIdentity, sizeof kIdentity);
  std::memcpy(projection, kIdentity, sizeof kIdentity);
  if (const Camera* camera = Global::camera_in_use) {
    std::memcpy(world, camera->mat.grid, sizeof kIdentity);
    std::memcpy(projection, camera->proj_mat, sizeof kIdentity);
  }
}

// The inverse of a world matrix made of rotation and translation: the transposed 3x3 and minus
// the position projected on each axis.
void ViewFromWorld(const float m[16], float v[16]) {
  const float t[16] = {m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0, 0, 0, 0, 1};
  std::memcpy(v, t, sizeof t);
  v[12] = -(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]);
  v[13] = -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]);
  v[14] = -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14]);
}

// out = a x b, column-major.
void Multiply(const float a[16], const float b[16], float out[16]) {
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
      out[col * 4 + row] = sum;
    }
}

// Texture units that both the fixed-function texture state and the coordinate arrays reach;
// slots beyond them are not bound.
int UsableTextureUnits() {
  GLint coords = 0, images = 0;
  glGetIntegerv(GL_MAX_TEXTURE_COORDS, &coords);
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &images);
  return std::clamp(std::min(coords, images), 0, Shader::kSlotCount);
}

// Points the unit's coordinate array at the surface: 3 floats of set 1 for a material (only when
// set 1 holds three per vertex; otherwise its first two), else 2 floats of the texture's set. An
// array too short for the surface's vertices is left off, so drawing never reads past it.
void SetCoordinateArray(const Surface* s, const Texture* t, bool material) {
  const bool second = material || t->coords != 0;
  const std::vector<float>& array = second ? s->vert_tex_coords1 : s->vert_tex_coords0;
  const size_t verts = static_cast<size_t>(std::max(s->no_verts, 0));
  const bool three = material && verts > 0 && array.size() >= verts * 3;
  if (verts == 0 || array.size() < verts * 2) return;
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  if (!three && ProgramObject::ReadsSurfaceBuffers(*s)) {
    glBindBuffer(GL_ARRAY_BUFFER, s->vbo_id[second ? 2 : 1]);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    return;
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glTexCoordPointer(three ? 3 : 2, GL_FLOAT, 0, array.data());
}

void BindSlot(int unit, const TextureSlot& slot, const Surface* surface, bool& generating) {
  const Texture* t = slot.texture;
  const bool material = slot.is_material != 0;
  glActiveTexture(GL_TEXTURE0 + unit);
  glClientActiveTexture(GL_TEXTURE0 + unit);
  const GLenum target = material ? GL_TEXTURE_3D : GL_TEXTURE_2D;
  glEnable(target);
  glBindTexture(target, t->texture);
  engine::SetSampling(target, *t, material ? GL_LINEAR : GL_NEAREST);
  if (engine::SetTextureGeneration(*t, t->texture))
    generating = true;
  else if (generating)
    engine::DisableTextureGeneration();
  engine::SetTextureEnvironment(t->blend);
  SetCoordinateArray(surface, t, material);
  engine::LoadTextureMatrix(*t);
}

// Clears the material from every live surface that draws with it, whether a mesh lists the
// surface or not (a copy no mesh took yet), so none is left pointing at a freed shader.
void ForgetShaderMaterial(const Shader* shader) {
  for (Surface* surface : Surface::AllSurfaces())
    if (surface->ShaderMat == shader) surface->ShaderMat = nullptr;
}

// Installed at start-up: bindings are made only in this file, so the forgetter is in place
// before any binding can name a surface.
struct BindingHooks {
  BindingHooks() { AddSurfaceForgetter(&Shader::ShadersForgetSurface); }
} binding_hooks;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation, loading and freeing

Shader* Shader::CreateShaderMaterial(const std::string& name) {
  auto* shader = new Shader;
  shader->name = name.empty() ? "NoName" : name;
  shader->program = ProgramObject::Create(shader->name + std::to_string(next_serial));
  shader->serial = next_serial++;
  live_shaders_.push_back(shader);
  return shader;
}

int Shader::AddStages(const std::string& vertex, const std::string& fragment, bool from_files) {
  if (!program) return 0;
  int result = 1;
  const auto add = [&](const std::string& what, bool is_vertex) {
    if (what.empty()) return;
    ShaderObject* object = from_files ? (is_vertex ? ShaderObject::LoadVertexShader(what)
                                                   : ShaderObject::LoadFragmentShader(what))
                                      : (is_vertex ? ShaderObject::CreateVertexShader(what)
                                                   : ShaderObject::CreateFragmentShader(what));
    const int linked = !object                ? 0
                       : is_vertex            ? program->AttachVertexShader(object)
                                              : program->AttachFragmentShader(object);
    // An object that did not link belongs to no program; nothing else would ever free it.
    if (object && !linked) ShaderObject::FreeShaderObject(object);
    if (!linked) result = 0;
  };
  add(vertex, true);
  add(fragment, false);
  return result;
}

int Shader::LoadShader(const std::string& vertex_file, const std::string& fragment_file) {
  return AddStages(vertex_file, fragment_file, true);
}

int Shader::CreateShader(const std::string& vertex_source, const std::string& fragment_source) {
  return AddStages(vertex_source, fragment_source, false);
}

void Shader::FreeShader() {
  if (!program) return;
  // Nothing may keep naming the program once it is deleted.
  if (ambient_program == program->program) ambient_program = 0;
  if (Global::ambient_shader == this) Global::ambient_shader = nullptr;
  glUseProgram(ambient_program);
  std::vector<ShaderObject*> objects(program->vertex_shaders.begin(), program->vertex_shaders.end());
  objects.insert(objects.end(), program->fragment_shaders.begin(), program->fragment_shaders.end());
  for (ShaderObject* object : objects) ShaderObject::FreeShaderObject(object);
  ProgramObject::FreeProgramObject(program);
  program = nullptr;
  ForgetShaderMaterial(this);
  if (free_listener != nullptr) free_listener(this);
  std::erase(live_shaders_, this);
  delete this;
}

void Shader::ShadersForgetSurface(const Surface* surface) {
  for (Shader* shader : live_shaders_)
    std::erase_if(shader->bindings, [surface](const UniformBinding& b) {
      return b.kind == UniformBinding::kSurface && b.p1 == surface;
    });
}

// ---------------------------------------------------------------------------------------------
// Texture slots

int Shader::AddSlot(Texture* texture, const std::string& sampler, int index, int32_t is_material) {
  if (!texture || index < 0 || index >= kSlotCount) return 0;
  slots[index] = std::make_unique<TextureSlot>(sampler, index, texture);
  slots[index]->is_material = is_material;
  samplers_dirty = true;
  ++tex_count;
  return 1;
}

Texture* Shader::ShaderTexture(Texture* texture, const std::string& sampler, int index) {
  return AddSlot(texture, sampler, index, 0) ? texture : nullptr;
}

int Shader::ShaderMaterial(Texture* material, const std::string& sampler, int index) {
  AddSlot(material, sampler, index, 1);
  return tex_count;
}

int Shader::SlotsInUse(int limit) const {
  int n = 0;
  while (n < limit && slots[n]) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Set... writes now, Use... records a binding

bool Shader::Usable() const {
  return program && (!program->vertex_shaders.empty() || !program->fragment_shaders.empty());
}

void Shader::TurnOn() {
  if (!Usable()) return;
  if (Global::ambient_shader == this) {
    if (program->program != ambient_program) {
      glUseProgram(program->program);
      ambient_program = program->program;
    }
  } else {
    glUseProgram(program->program);
  }
}

void Shader::TurnOff() {
  if (Usable() && ambient_program != program->program) glUseProgram(ambient_program);
}

template <typename Write>
void Shader::WithProgram(Write write) {
  if (!Usable()) return;
  TurnOn();
  write(*program);
  TurnOff();
}

void Shader::SetFloat(const std::string& n, float x) {
  WithProgram([&](ProgramObject& p) { p.SetFloat(n, x); });
}
void Shader::SetFloat2(const std::string& n, float x, float y) {
  WithProgram([&](ProgramObject& p) { p.SetFloat2(n, x, y); });
}
void Shader::SetFloat3(const std::string& n, float x, float y, float z) {
  WithProgram([&](ProgramObject& p) { p.SetFloat3(n, x, y, z); });
}
void Shader::SetFloat4(const std::string& n, float x, float y, float z, float w) {
  WithProgram([&](ProgramObject& p) { p.SetFloat4(n, x, y, z, w); });
}
void Shader::SetInteger(const std::string& n, int32_t x) {
  WithProgram([&](ProgramObject& p) { p.SetInteger(n, x); });
}
void Shader::SetInteger2(const std::string& n, int32_t x, int32_t y) {
  WithProgram([&](ProgramObject& p) { p.SetInteger2(n, x, y); });
}
void Shader::SetInteger3(const std::string& n, int32_t x, int32_t y, int32_t z) {
  WithProgram([&](ProgramObject& p) { p.SetInteger3(n, x, y, z); });
}
void Shader::SetInteger4(const std::string& n, int32_t x, int32_t y, int32_t z, int32_t w) {
  WithProgram([&](ProgramObject& p) { p.SetInteger4(n, x, y, z, w); });
}

void Shader::AddBinding(const std::string& n, int32_t kind, std::initializer_list<void*> addresses) {
  UniformBinding b;
  b.name = n;
  b.kind = kind;
  void** fields[] = {&b.p1, &b.p2, &b.p3, &b.p4};
  int i = 0;
  for (void* address : addresses) {
    if (!address) return;  // reading a null address at the next draw would crash
    *fields[i++] = address;
  }
  bindings.push_back(std::move(b));
}

void Shader::UseFloat(const std::string& n, float* x) { AddBinding(n, UniformBinding::kFloat, {x}); }
void Shader::UseFloat2(const std::string& n, float* x, float* y) { AddBinding(n, UniformBinding::kFloat2, {x, y}); }
void Shader::UseFloat3(const std::string& n, float* x, float* y, float* z) {
  AddBinding(n, UniformBinding::kFloat3, {x, y, z});
}
void Shader::UseFloat4(const std::string& n, float* x, float* y, float* z, float* w) {
  AddBinding(n, UniformBinding::kFloat4, {x, y, z, w});
}
void Shader::UseInteger(const std::string& n, int32_t* x) { AddBinding(n, UniformBinding::kInteger, {x}); }
void Shader::UseInteger2(const std::string& n, int32_t* x, int32_t* y) {
  AddBinding(n, UniformBinding::kInteger2, {x, y});
}
void Shader::UseInteger3(const std::string& n, int32_t* x, int32_t* y, int32_t* z) {
  AddBinding(n, UniformBinding::kInteger3, {x, y, z});
}
void Shader::UseInteger4(const std::string& n, int32_t* x, int32_t* y, int32_t* z, int32_t* w) {
  AddBinding(n, UniformBinding::kInteger4, {x, y, z, w});
}

void Shader::UseSurface(const std::string& n, Surface* surface, int set) {
  UniformBinding b;
  b.name = n;
  b.kind = UniformBinding::kSurface;
  b.p1 = surface;
  b.p2 = reinterpret_cast<void*>(static_cast<intptr_t>(set));
  bindings.push_back(std::move(b));
}

void Shader::UseMatrix(const std::string& n, int mode) {
  if (mode < 0 || mode > 3) return;
  AddBinding(n, UniformBinding::kModelMatrix + mode, {});
}

// ---------------------------------------------------------------------------------------------
// Activation around a draw

void Shader::PushBinding(const UniformBinding& b, const float* model, Surface* surface, const float* vertices) {
  const auto f = [](void* p) { return *static_cast<float*>(p); };
  const auto i = [](void* p) { return *static_cast<int32_t*>(p); };
  switch (b.kind) {
    case UniformBinding::kFloat:
    case UniformBinding::kFloat2:
    case UniformBinding::kFloat3:
    case UniformBinding::kFloat4: {
      const int count = b.kind - UniformBinding::kFloat + 1;
      void* const p[] = {b.p1, b.p2, b.p3, b.p4};
      float v[4] = {};
      for (int k = 0; k < count; ++k) v[k] = f(p[k]);
      program->SetFloatByName(b.name, count, v);
      break;
    }
    case UniformBinding::kInteger: program->SetInteger(b.name, i(b.p1)); break;
    case UniformBinding::kInteger2: program->SetInteger2(b.name, i(b.p1), i(b.p2)); break;
    case UniformBinding::kInteger3: program->SetInteger3(b.name, i(b.p1), i(b.p2), i(b.p3)); break;
    case UniformBinding::kInteger4: program->SetInteger4(b.name, i(b.p1), i(b.p2), i(b.p3), i(b.p4)); break;
    case UniformBinding::kSurface: {
      const int set = static_cast<int>(reinterpret_cast<intptr_t>(b.p2));
      if (Surface* own = b.p1 ? static_cast<Surface*>(b.p1) : surface)
        program->SetAttributeArray(b.name, own, set);
      else if (vertices)
        program->SetAttributeArray(b.name, vertices, set);
      break;
    }
    case UniformBinding::kModelMatrix:
    case UniformBinding::kViewMatrix:
    case UniformBinding::kProjectionMatrix:
    case UniformBinding::kModelViewMatrix: {
      float world[16], projection[16], view[16], out[16];
      const float* m = model ? model : kIdentity;
      RenderedCamera(world, projection);
      ViewFromWorld(world, view);
      if (b.kind == UniformBinding::kModelMatrix) std::memcpy(out, m, sizeof out);
      if (b.kind == UniformBinding::kViewMatrix) std::memcpy(out, view, sizeof out);
      if (b.kind == UniformBinding::kProjectionMatrix) std::memcpy(out, projection, sizeof out);
      if (b.kind == UniformBinding::kModelViewMatrix) Multiply(view, m, out);
      program->SetMatrix(b.name, 4, out);
      break;
    }
    default: break;
  }
}

void Shader::SetSamplers() {
  if (Usable())
    for (int n = 0; n < kSlotCount && slots[n]; ++n)
      glUniform1i(glGetUniformLocation(program->program, slots[n]->name.c_str()), slots[n]->index);
  samplers_dirty = false;
}

void Shader::Activate(const float* model, Surface* surface, const float* vertices) {
  TurnOn();
  if (Usable())
    for (const UniformBinding& b : bindings) PushBinding(b, model, surface, vertices);
  if (samplers_dirty) SetSamplers();
  if (!surface || !slots[0]) return;
  const int units = slots[0] ? SlotsInUse(UsableTextureUnits()) : 0;  // no GL query for plain materials
  bool generating = false;
  for (int unit = 0; unit < units; ++unit) BindSlot(unit, *slots[unit], surface, generating);
  glMatrixMode(GL_MODELVIEW);
}

void Shader::Deactivate() {
  TurnOff();
  const int units = slots[0] ? SlotsInUse(UsableTextureUnits()) : 0;  // no GL query for plain materials
  for (int unit = 0; unit < units; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glClientActiveTexture(GL_TEXTURE0 + unit);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(slots[unit]->is_material ? GL_TEXTURE_3D : GL_TEXTURE_2D);
    engine::DisableTextureGeneration();
  }
  if (units > 0) {
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
  }
  if (!Usable()) return;
  for (const UniformBinding& b : bindings) {
    if (b.kind != UniformBinding::kSurface) continue;
    const GLint at = glGetAttribLocation(program->program, b.name.c_str());
    if (at >= 0) glDisableVertexAttribArray(static_cast<GLuint>(at));
  }
}
