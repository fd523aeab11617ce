// GLSL programs: linking attached objects, the table of active variables and the setters that
// write uniforms and attributes by name. Depends on GL 2.0 through GLEW.
#include "engine/render/program_object.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/geometry/surface.h"
#include "engine/render/shader.h"
#include "engine/render/shader_object.h"
#include "engine/scene/global.h"

// Holds every program from a successful Create until FreeProgramObject removes and deletes it; the
// pointers are raw and nothing else deletes them.
std::list<ProgramObject*> ProgramObject::program_list;

namespace {

// Compares pointers only. Attach checks both lists, so one object can never sit in the vertex and
// fragment lists at once.
bool Lists(const std::list<ShaderObject*>& list, const ShaderObject* shader) {
  return std::find(list.begin(), list.end(), shader) != list.end();
}

// The name GL reports for active variable `index`, or empty when it reports none.
template <typename Query>
std::string ActiveName(GLuint program, GLint max_length, GLuint index, Query query) {
  // One byte more than the reported longest name, zero-filled; a negative maximum is treated as 0,
  // so the buffer always has room for at least the terminator.
  std::vector<GLchar> buffer(static_cast<size_t>(std::max(max_length, 0)) + 1, 0);
  GLsizei length = 0;
  GLint size = 0;
  GLenum type = 0;
  query(program, index, static_cast<GLsizei>(buffer.size()), &length, &size, &type, buffer.data());
  // Keeps the copy inside the buffer whatever length the driver reports: with max_length 12 the
  // buffer holds 13 bytes and at most 12 characters are taken.
  length = std::clamp<GLsizei>(length, 0, static_cast<GLsizei>(buffer.size()) - 1);
  return std::string(buffer.data(), static_cast<size_t>(length));
}

// Truncates toward zero and keeps the low 16 bits; values no int can hold (and NaN) give 0.
GLshort TruncateToShort(float value) {
  // The range test runs before the int32_t cast because converting an out-of-range double is
  // undefined; NaN fails both comparisons and gives 0. Example: -2.7 becomes -2, and 70000.4
  // becomes 70000, whose low 16 bits give 4464.
  const double t = std::trunc(static_cast<double>(value));
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return 0;
  return static_cast<GLshort>(static_cast<int32_t>(t));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and linking

ProgramObject* ProgramObject::Create(const std::string& name) {
  // glCreateProgram returns 0 when it cannot make a program, and nothing is allocated or listed
  // then.
  const GLuint gl_name = glCreateProgram();
  if (gl_name == 0) return nullptr;
  auto* program = new ProgramObject;
  program->program = gl_name;
  program->name = name;
  program_list.push_back(program);
  return program;
}

// The programs' back-references are removed before the GL program and this object go away, so no
// listed ShaderObject keeps a pointer to the freed program.
void ProgramObject::FreeProgramObject(ProgramObject* program) {
  if (!program) return;
  for (auto* list : {&program->vertex_shaders, &program->fragment_shaders})
    for (ShaderObject* shader : *list) shader->programs.remove(program);
  glDeleteProgram(program->program);
  program_list.remove(program);
  delete program;
}

// Returns 0 for null. An object already listed returns 1 without linking again.
int ProgramObject::Attach(ShaderObject* shader, std::list<ShaderObject*>& list) {
  if (!shader) return 0;
  // Already linked in: attaching again is a GL error, and listing it twice would free it twice.
  if (Lists(vertex_shaders, shader) || Lists(fragment_shaders, shader)) return 1;
  glAttachShader(program, shader->object);
  // Every attach relinks at once with all objects attached so far, so a program with only one
  // stage is linked too.
  glLinkProgram(program);
  glValidateProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    // A failed link leaves the program unusable; take the object out again and relink the stages
    // that linked before, so the program keeps drawing as it did.
    glDetachShader(program, shader->object);
    // When no earlier stage exists, there is nothing to relink, and the program stays unlinked.
    if (!vertex_shaders.empty() || !fragment_shaders.empty()) glLinkProgram(program);
    return 0;
  }
  // An object is listed only after a successful link, so both lists hold only objects of the
  // linked program.
  list.push_back(shader);
  shader->programs.push_back(this);
  // The active set can change with each link, so `variables` is rebuilt after every successful
  // attach.
  ReadActiveUniforms();
  return 1;
}

int ProgramObject::AttachVertexShader(ShaderObject* shader) { return Attach(shader, vertex_shaders); }
int ProgramObject::AttachFragmentShader(ShaderObject* shader) { return Attach(shader, fragment_shaders); }

// An object not in this list is ignored; for example, a vertex object passed to
// DetachFragmentShader does nothing. `variables` is not rebuilt, so the detached stage's names
// stay known until the next attach.
void ProgramObject::Detach(ShaderObject* shader, std::list<ShaderObject*>& list) {
  if (!shader || !Lists(list, shader)) return;
  glDetachShader(program, shader->object);
  list.remove(shader);
  shader->programs.remove(this);
}

void ProgramObject::DetachVertexShader(ShaderObject* shader) { Detach(shader, vertex_shaders); }
void ProgramObject::DetachFragmentShader(ShaderObject* shader) { Detach(shader, fragment_shaders); }

void ProgramObject::ReadActiveUniforms() {
  // Entries from the previous link are dropped first. A name that is both a uniform and an
  // attribute keeps kUniform, because emplace never overwrites the entry added first.
  variables.clear();
  GLint max_length = 0, count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &max_length);
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i)
    variables.emplace(ActiveName(program, max_length, static_cast<GLuint>(i), glGetActiveUniform), kUniform);
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &max_length);
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i)
    variables.emplace(ActiveName(program, max_length, static_cast<GLuint>(i), glGetActiveAttrib), kAttribute);
}

// ---------------------------------------------------------------------------------------------
// Setters by name through `variables`

void ProgramObject::SetFloatByName(const std::string& name, int count, const float* v) {
  // A count outside 1 to 4 returns before the name lookup, so the v[3] read by the default case is
  // reached only with count 4.
  if (count < 1 || count > 4) return;
  const auto found = variables.find(name);
  if (found == variables.end()) return;
  if (found->second == kUniform) {
    // glUniform writes into the program currently in use, so this setter reaches this program only
    // after Use. A location of -1 is ignored by GL.
    const GLint at = glGetUniformLocation(program, name.c_str());
    switch (count) {
      case 1: glUniform1f(at, v[0]); break;
      case 2: glUniform2f(at, v[0], v[1]); break;
      case 3: glUniform3f(at, v[0], v[1], v[2]); break;
      default: glUniform4f(at, v[0], v[1], v[2], v[3]); break;
    }
  } else if (found->second == kAttribute) {
    const GLint at = glGetAttribLocation(program, name.c_str());
    if (at < 0) return;  // built-in attributes have no generic location
    const auto index = static_cast<GLuint>(at);
    // Sets the constant value of the attribute, which GL reads while that attribute's array is
    // disabled.
    switch (count) {
      case 1: glVertexAttrib1f(index, v[0]); break;
      case 2: glVertexAttrib2f(index, v[0], v[1]); break;
      case 3: glVertexAttrib3f(index, v[0], v[1], v[2]); break;
      default: glVertexAttrib4f(index, v[0], v[1], v[2], v[3]); break;
    }
  }
}

void ProgramObject::SetFloat(const std::string& name, float x) { SetFloatByName(name, 1, &x); }
void ProgramObject::SetFloat2(const std::string& name, float x, float y) {
  const float v[] = {x, y};
  SetFloatByName(name, 2, v);
}
void ProgramObject::SetFloat3(const std::string& name, float x, float y, float z) {
  const float v[] = {x, y, z};
  SetFloatByName(name, 3, v);
}
void ProgramObject::SetFloat4(const std::string& name, float x, float y, float z, float w) {
  const float v[] = {x, y, z, w};
  SetFloatByName(name, 4, v);
}

bool ProgramObject::ReadsSurfaceBuffers(const Surface& s) {
  // Buffers are read only when all four hold: the surface draws from buffers, it has at least
  // Global::vbo_min_tris triangles, its first buffer name is nonzero and it is not stale.
  return s.vbo_enabled == 1 && s.no_tris >= Global::vbo_min_tris && s.vbo_id[0] != 0 && !s.VBOStale();
}

void ProgramObject::SetAttributeArray(const std::string& name, const Surface* surface, int set) {
  // Per set: components, stride in bytes, buffer, floats per vertex in the client array.
  struct Layout {
    int size;
    GLsizei stride;
    int buffer;
    size_t per_vertex;
  };
  // Set 5 reads the RGBA colour array but takes only 3 components per vertex, with a 16-byte
  // stride that steps over the alpha. For example, 10 vertices need at least 40 floats in vert_col
  // for both sets 5 and 6.
  static constexpr Layout kLayouts[] = {{3, 0, 0, 3}, {2, 0, 1, 2}, {2, 0, 2, 2}, {3, 0, 3, 3}, {3, 16, 4, 4}, {4, 0, 4, 4}};
  if (!surface || set < 1 || set > 6) return;
  const Layout& layout = kLayouts[set - 1];
  const std::vector<float>* arrays[] = {&surface->vert_coords, &surface->vert_tex_coords0, &surface->vert_tex_coords1,
                                        &surface->vert_norm, &surface->vert_col, &surface->vert_col};
  const std::vector<float>& array = *arrays[set - 1];
  // A negative vertex count becomes 0, which the next check rejects.
  const size_t verts = static_cast<size_t>(std::max(surface->no_verts, 0));
  const GLint at = glGetAttribLocation(program, name.c_str());
  // The client array must cover every vertex, for example 200 floats for 100 vertices of texture
  // set 0.
  if (at < 0 || verts == 0 || array.size() < verts * layout.per_vertex) return;
  const auto index = static_cast<GLuint>(at);
  const bool buffers = ReadsSurfaceBuffers(*surface);
  // Binding 0 makes the pointer below a client address, while a bound buffer makes null mean
  // offset 0. The binding is left in place after the call.
  glBindBuffer(GL_ARRAY_BUFFER, buffers ? surface->vbo_id[layout.buffer] : 0);
  glVertexAttribPointer(index, layout.size, GL_FLOAT, GL_FALSE, layout.stride, buffers ? nullptr : array.data());
  glEnableVertexAttribArray(index);
}

void ProgramObject::SetAttributeArray(const std::string& name, const float* vertices, int set) {
  // 32 bytes per vertex. Positions start at float 0, normals at 3 and texture coordinates at 6, so
  // sets 2 and 3 read the same pair.
  constexpr GLsizei kStride = 8 * sizeof(float);
  int size = 0, first = 0;
  switch (set) {
    case 1: size = 3, first = 0; break;
    case 2:
    case 3: size = 2, first = 6; break;
    case 4: size = 3, first = 3; break;
    default: return;
  }
  const GLint at = glGetAttribLocation(program, name.c_str());
  if (at < 0 || !vertices) return;
  // Buffer 0 is bound so that `vertices + first` is read as a client address and not as an offset
  // into a buffer left bound by an earlier call.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(static_cast<GLuint>(at), size, GL_FLOAT, GL_FALSE, kStride, vertices + first);
  glEnableVertexAttribArray(static_cast<GLuint>(at));
}

// ---------------------------------------------------------------------------------------------
// Direct access, the location looked up on every call

void ProgramObject::Use() { glUseProgram(program); }
// Always switches to the ambient shader's program, whatever was in use before Use.
void ProgramObject::Release() { glUseProgram(Shader::ambient_program); }

int32_t ProgramObject::GetUniformLocation(const std::string& name) const {
  return glGetUniformLocation(program, name.c_str());
}

int32_t ProgramObject::GetAttribLocation(const std::string& name) const {
  return glGetAttribLocation(program, name.c_str());
}

void ProgramObject::SetInteger(const std::string& name, int32_t x) { glUniform1i(GetUniformLocation(name), x); }
void ProgramObject::SetInteger2(const std::string& name, int32_t x, int32_t y) {
  glUniform2i(GetUniformLocation(name), x, y);
}
void ProgramObject::SetInteger3(const std::string& name, int32_t x, int32_t y, int32_t z) {
  glUniform3i(GetUniformLocation(name), x, y, z);
}
void ProgramObject::SetInteger4(const std::string& name, int32_t x, int32_t y, int32_t z, int32_t w) {
  glUniform4i(GetUniformLocation(name), x, y, z, w);
}

void ProgramObject::SetIntegerVector(const std::string& name, int count, const int32_t* v) {
  using Setter = void (*)(GLint, GLsizei, const GLint*);
  // Indexed directly by count. Slot 0 is never called because the next line rejects counts below
  // 1.
  static const Setter kSetters[] = {nullptr, [](GLint a, GLsizei n, const GLint* p) { glUniform1iv(a, n, p); },
                                    [](GLint a, GLsizei n, const GLint* p) { glUniform2iv(a, n, p); },
                                    [](GLint a, GLsizei n, const GLint* p) { glUniform3iv(a, n, p); },
                                    [](GLint a, GLsizei n, const GLint* p) { glUniform4iv(a, n, p); }};
  if (count < 1 || count > 4 || !v) return;
  // Always writes a single element of the uniform array.
  kSetters[count](GetUniformLocation(name), 1, v);
}

void ProgramObject::SetFloatVector(const std::string& name, int count, const float* v) {
  using Setter = void (*)(GLint, GLsizei, const GLfloat*);
  static const Setter kSetters[] = {nullptr, [](GLint a, GLsizei n, const GLfloat* p) { glUniform1fv(a, n, p); },
                                    [](GLint a, GLsizei n, const GLfloat* p) { glUniform2fv(a, n, p); },
                                    [](GLint a, GLsizei n, const GLfloat* p) { glUniform3fv(a, n, p); },
                                    [](GLint a, GLsizei n, const GLfloat* p) { glUniform4fv(a, n, p); }};
  if (count < 1 || count > 4 || !v) return;
  kSetters[count](GetUniformLocation(name), 1, v);
}

void ProgramObject::SetMatrix(const std::string& name, int size, const float* v) {
  if (!v) return;
  const GLint at = GetUniformLocation(name);
  // Sizes other than 2, 3 and 4 write nothing.
  switch (size) {
    case 2: glUniformMatrix2fv(at, 1, GL_FALSE, v); break;
    case 3: glUniformMatrix3fv(at, 1, GL_FALSE, v); break;
    case 4: glUniformMatrix4fv(at, 1, GL_FALSE, v); break;
    default: break;
  }
}

void ProgramObject::SetAttributeShort(const std::string& name, int count, const float* v) {
  const GLint at = GetAttribLocation(name);
  if (at < 0 || !v) return;
  const auto index = static_cast<GLuint>(at);
  const auto s = [v](int i) { return TruncateToShort(v[i]); };
  // Only counts 1 and 4 write anything. For example, {1.9, -2.7, 0, 40000} becomes 1, -2, 0 and
  // the low 16 bits of 40000.
  if (count == 1) glVertexAttrib1s(index, s(0));
  if (count == 4) glVertexAttrib4s(index, s(0), s(1), s(2), s(3));
}

void ProgramObject::SetAttributeDouble(const std::string& name, int count, const double* v) {
  const GLint at = GetAttribLocation(name);
  if (at < 0 || !v) return;
  const auto index = static_cast<GLuint>(at);
  // Counts outside 1 to 4 write nothing, so v is read only as far as count allows.
  switch (count) {
    case 1: glVertexAttrib1d(index, v[0]); break;
    case 2: glVertexAttrib2d(index, v[0], v[1]); break;
    case 3: glVertexAttrib3d(index, v[0], v[1], v[2]); break;
    case 4: glVertexAttrib4d(index, v[0], v[1], v[2], v[3]); break;
    default: break;
  }
}
