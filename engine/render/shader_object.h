// One compiled GLSL vertex or fragment shader, made from a source file or from text.
//
// Every object made is listed in `shader_object_list` until it is freed, so that freeing can
// detach it from every program that uses it first. Compile failures make no object and print
// nothing; a missing file prints the document-file error line of File::ReadFile.
#pragma once

#include <cstdint>
#include <list>
#include <string>

class ProgramObject;

class ShaderObject {
 public:
  static constexpr int32_t kVertex = 1;
  static constexpr int32_t kFragment = 2;

  uint32_t object = 0;                  // GL shader name
  int32_t type = 0;                     // kVertex or kFragment
  std::list<ProgramObject*> programs;   // programs it was attached to with a successful link
  std::string file;                     // the file it was read from; empty when made from text

  static std::list<ShaderObject*> shader_object_list;

  // Read a whole source file and compile it. Null when the file is missing, shorter than 13
  // bytes, unreadable or does not compile. The object is owned by the engine's list; release it
  // with FreeShaderObject.
  static ShaderObject* LoadVertexShader(const std::string& file);
  static ShaderObject* LoadFragmentShader(const std::string& file);
  // Compile source text. Null for text of 12 characters or fewer (without touching GL) or when it
  // does not compile.
  static ShaderObject* CreateVertexShader(const std::string& source);
  static ShaderObject* CreateFragmentShader(const std::string& source);

  // Detaches the object from every program that lists it, deletes the GL shader, takes it off
  // `shader_object_list` and deletes it. Null does nothing.
  static void FreeShaderObject(ShaderObject* shader);

 private:
  ShaderObject() = default;
  static ShaderObject* Compile(int32_t type, const char* source);
  static ShaderObject* LoadFile(int32_t type, const std::string& file);
  static ShaderObject* FromText(int32_t type, const std::string& source);
};
