// One GLSL program: the shader objects linked into it and the names of its active uniforms and
// attributes, which the name-based setters consult.
//
// Every program made is listed in `program_list` until it is freed. Each attach links again; a
// link that fails leaves the program as it was (the failed object is detached again and the
// earlier stages relinked), so a program that drew before still draws. Nothing is printed.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

class ShaderObject;
class Surface;

class ProgramObject {
 public:
  static constexpr int32_t kUniform = 1;
  static constexpr int32_t kAttribute = 2;

  uint32_t program = 0;                        // GL program name
  std::list<ShaderObject*> vertex_shaders;     // linked vertex objects, in attach order
  std::list<ShaderObject*> fragment_shaders;   // linked fragment objects, in attach order
  std::string name;                            // owner's name followed by its serial number
  std::map<std::string, int32_t> variables;    // active uniforms (kUniform), attributes (kAttribute)

  static std::list<ProgramObject*> program_list;

  // A new program, listed in `program_list`; null when GL gives no program name.
  static ProgramObject* Create(const std::string& name);
  // Deletes the GL program, takes it off `program_list` and out of its objects' `programs`, and
  // deletes it. The shader objects are not freed. Null does nothing.
  static void FreeProgramObject(ProgramObject* program);

  // Attach and link; 1 when the program linked, else 0 with the program left as it was.
  int AttachVertexShader(ShaderObject* shader);
  int AttachFragmentShader(ShaderObject* shader);
  // Detach an object listed by this program (nothing when it is not listed); the program is not
  // linked again.
  void DetachVertexShader(ShaderObject* shader);
  void DetachFragmentShader(ShaderObject* shader);
  // Rebuilds `variables` from the linked program.
  void ReadActiveUniforms();

  // Set by name as a uniform or attribute, whichever `variables` lists; unknown names are ignored.
  void SetFloat(const std::string& name, float x);
  void SetFloat2(const std::string& name, float x, float y);
  void SetFloat3(const std::string& name, float x, float y, float z);
  void SetFloat4(const std::string& name, float x, float y, float z, float w);
  // Floats given as an array of 1 to 4 components (count outside 1-4 does nothing).
  void SetFloatByName(const std::string& name, int count, const float* values);

  // Feed the attribute `name` from one vertex array of a surface, by attribute set: 1 positions,
  // 2 texture set 0, 3 texture set 1, 4 normals, 5 colours as RGB, 6 colours as RGBA. The
  // surface's buffer is used when it draws from up-to-date buffers, else its client array. A set
  // with no data behind it (0, above 6, an array shorter than the surface's vertices, a name that
  // is no active attribute) is left disabled.
  void SetAttributeArray(const std::string& name, const Surface* surface, int set);
  // True when attribute and texture-coordinate arrays of the surface come from its vertex buffers:
  // it draws from buffers and they are filled and up to date (otherwise its client arrays serve).
  static bool ReadsSurfaceBuffers(const Surface& surface);
  // The same from an interleaved array of 8 floats a vertex (position x, y, z,
  // normal x, y, z, u, v), by attribute set: 1 positions, 2 and 3 texture coordinates, 4 normals.
  // Other sets, a null array and a name that is no active attribute leave the attribute disabled.
  void SetAttributeArray(const std::string& name, const float* vertices, int set);

  // Direct access by name, looking the location up on every call.
  void Use();
  void Release();  // puts the ambient shader's program back in use
  int32_t GetUniformLocation(const std::string& name) const;
  int32_t GetAttribLocation(const std::string& name) const;
  void SetInteger(const std::string& name, int32_t x);
  void SetInteger2(const std::string& name, int32_t x, int32_t y);
  void SetInteger3(const std::string& name, int32_t x, int32_t y, int32_t z);
  void SetInteger4(const std::string& name, int32_t x, int32_t y, int32_t z, int32_t w);
  // `count` components (1 to 4) of an int or float vector uniform, array size 1.
  void SetIntegerVector(const std::string& name, int count, const int32_t* values);
  void SetFloatVector(const std::string& name, int count, const float* values);
  // A size x size matrix (2, 3 or 4), column-major, not transposed.
  void SetMatrix(const std::string& name, int size, const float* values);
  // A constant vertex attribute of 1 or 4 shorts (values truncated to 16-bit integers) or of 1 to
  // 4 doubles.
  void SetAttributeShort(const std::string& name, int count, const float* values);
  void SetAttributeDouble(const std::string& name, int count, const double* values);

 private:
  ProgramObject() = default;
  int Attach(ShaderObject* shader, std::list<ShaderObject*>& list);
  void Detach(ShaderObject* shader, std::list<ShaderObject*>& list);
};
