// Compiling shader objects from text and files, and freeing them from every program that uses
// them. Depends on GL 2.0 through GLEW and on ProgramObject for detaching.
#include "engine/render/shader_object.h"

#include <GL/glew.h>


#include "engine/render/program_object.h"
#include "engine/scene/file.h"

std::list<ShaderObject*> ShaderObject::shader_object_list;

namespace {

// Sources this short cannot hold a shader ("void main(){}" is 13 characters); they are refused
// before GL is touched.
constexpr size_t kMinSourceLength = 13;

// No GLSL source comes near this; a larger file is refused before anything is allocated for it.
constexpr int kMaxSourceBytes = 16 * 1024 * 1024;

GLenum GlShaderType(int32_t type) { return type == ShaderObject::kVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER; }

}  // namespace

ShaderObject* ShaderObject::Compile(int32_t type, const char* source) {
  const GLuint name = glCreateShader(GlShaderType(type));
  if (name == 0) return nullptr;
  glShaderSource(name, 1, &source, nullptr);
  glCompileShader(name);
  GLint compiled = GL_FALSE;
  glGetShaderiv(name, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    glDeleteShader(name);
    return nullptr;
  }
  auto* shader = new ShaderObject;
  shader->object = name;
  shader->type = type;
  shader_object_list.push_back(shader);
  return shader;
}

ShaderObject* ShaderObject::FromText(int32_t type, const std::string& source) {
  if (source.size() < kMinSourceLength) return nullptr;
  return Compile(type, source.c_str());
}

ShaderObject* ShaderObject::LoadFile(int32_t type, const std::string& file) {
  File* in = File::ReadFile(file);
  if (!in) return nullptr;
  const int64_t size = in->FileSize();
  if (size < static_cast<int64_t>(kMinSourceLength) || size > kMaxSourceBytes) {
    in->CloseFile();
    return nullptr;
  }
  std::string source(static_cast<size_t>(size), '\0');  // the string keeps the closing NUL
  const int read = in->ReadBytes(source.data(), 1, static_cast<int>(size));
  in->CloseFile();
  if (read != size) return nullptr;
  ShaderObject* shader = Compile(type, source.c_str());
  if (shader) shader->file = file;
  return shader;
}

ShaderObject* ShaderObject::LoadVertexShader(const std::string& file) { return LoadFile(kVertex, file); }
ShaderObject* ShaderObject::LoadFragmentShader(const std::string& file) { return LoadFile(kFragment, file); }

ShaderObject* ShaderObject::CreateVertexShader(const std::string& source) { return FromText(kVertex, source); }
ShaderObject* ShaderObject::CreateFragmentShader(const std::string& source) { return FromText(kFragment, source); }

void ShaderObject::FreeShaderObject(ShaderObject* shader) {
  if (!shader) return;
  for (ProgramObject* program : ProgramObject::program_list) {
    program->DetachVertexShader(shader);
    program->DetachFragmentShader(shader);
  }
  glDeleteShader(shader->object);
  shader_object_list.remove(shader);
  delete shader;
}
