// Helpers shared by the shader tests: programs built from inline GLSL, a clip-space quad drawn
// through the fixed vertex array, and clean-up of every program and shader object a test made.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/render/program_object.h"
#include "engine/render/shader_object.h"
#include "support/gl_context.h"

namespace shadertest {

// A vertex shader that passes gl_Vertex through as a clip-space position.
inline const char* const kPassVertex = "void main() { gl_Position = gl_Vertex; }\n";

// Compiles and links a program; fails the test when either stage is refused.
inline ProgramObject* Build(const std::string& vertex, const std::string& fragment, const char* name = "test") {
  ProgramObject* program = ProgramObject::Create(name);
  EXPECT_NE(program, nullptr);
  if (!program) return nullptr;
  ShaderObject* v = ShaderObject::CreateVertexShader(vertex);
  ShaderObject* f = ShaderObject::CreateFragmentShader(fragment);
  EXPECT_NE(v, nullptr);
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(program->AttachVertexShader(v), 1);
  EXPECT_EQ(program->AttachFragmentShader(f), 1);
  return program;
}

// Draws the quad x0..x1, y0..y1 in clip space through the fixed vertex array (gl_Vertex).
inline void DrawClipQuad(float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1) {
  const GLfloat corners[] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, corners);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// Frees every program and shader object still listed; run after each test so none leaks into
// the next.
inline void FreeAllShaderObjects() {
  glUseProgram(0);
  while (!ProgramObject::program_list.empty()) ProgramObject::FreeProgramObject(ProgramObject::program_list.front());
  while (!ShaderObject::shader_object_list.empty())
    ShaderObject::FreeShaderObject(ShaderObject::shader_object_list.front());
  GLint attributes = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
  for (GLint i = 0; i < attributes; ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace shadertest
