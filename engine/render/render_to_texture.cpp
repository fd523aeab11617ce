// Render to texture: uploads, copies, camera renders and depth into a texture, and read-back.
// Every operation first checks that the texture can take it (a GL name, a size the driver
// accepts, a cube face that exists); otherwise it touches neither the texture nor GL. Mipmap
// generation is switched on on the texture's own target before a copy, so the copy itself builds
// the levels.
#include "engine/render/render_to_texture.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/mipmap_upload.h"
#include "engine/render/shadow_object.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"

namespace engine {
namespace {

bool framebuffers_allowed = true;

std::vector<std::unique_ptr<unsigned int[]>>& Pairs() {
  static std::vector<std::unique_ptr<unsigned int[]>> pairs;
  return pairs;
}

}  // namespace

void AllowFramebufferObjects(bool allowed) { framebuffers_allowed = allowed; }

bool FramebufferObjectsAvailable() {
  return framebuffers_allowed && (GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object);
}

unsigned int* NewFramebufferPair() {
  Pairs().push_back(std::make_unique<unsigned int[]>(2));
  return Pairs().back().get();
}

void DeleteFramebufferPair(unsigned int* pair) {
  if (pair == nullptr) return;
  if (pair[0] != 0) glDeleteFramebuffers(1, &pair[0]);
  if (pair[1] != 0) glDeleteRenderbuffers(1, &pair[1]);
  pair[0] = pair[1] = 0;
}

}  // namespace engine

namespace {


bool IsCube(const Texture& t) { return (t.flags & kTextureCubeMap) != 0; }

GLenum Target(const Texture& t) { return IsCube(t) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }

// The image target of the operations: the 2D texture, or the face of cube_face (0 when there is
// no such face).
GLenum ImageTarget(const Texture& t) {
  if (!IsCube(t)) return GL_TEXTURE_2D;
  static const GLenum kFaces[6] = {
      GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
      GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y};
  return t.cube_face >= 0 && t.cube_face < 6 ? kFaces[t.cube_face] : 0;
}

GLint Limit(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}

// A live texture whose size the driver takes, with a face to work on.
bool Usable(const Texture& t) {
  if (t.texture == 0 || ImageTarget(t) == 0 || t.width <= 0 || t.height <= 0) return false;
  const GLint limit = Limit(IsCube(t) ? GL_MAX_CUBE_MAP_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE);
  return t.width <= limit && t.height <= limit;
}

// The camera forms also need framebuffer objects and a renderbuffer of the texture's size.
bool UsableForCamera(const Texture& t, const Camera* camera) {
  if (camera == nullptr || !engine::FramebufferObjectsAvailable() || !Usable(t)) return false;
  const GLint limit = Limit(GL_MAX_RENDERBUFFER_SIZE);
  return t.width <= limit && t.height <= limit;
}

void FinishFramebuffer(GLenum target) {
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  glGenerateMipmap(target);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// Makes the pair's names on first use (or after FreeTexture zeroed them); true when it did.
bool EnsurePair(Texture& t) {
  if (t.framebuffer == nullptr) t.framebuffer = engine::NewFramebufferPair();
  if (t.framebuffer[0] != 0) return false;
  glGenFramebuffers(1, &t.framebuffer[0]);
  glGenRenderbuffers(1, &t.framebuffer[1]);
  return true;
}

}  // namespace

void Texture::BufferToTex(const unsigned char* buffer, int /*frame*/) {
  if (buffer == nullptr || !Usable(*this)) return;
  glBindTexture(Target(*this), texture);
  engine::BuildMipmaps(Target(*this), ImageTarget(*this), width, height, buffer);
}

void Texture::BackBufferToTex(int /*frame*/) {
  if (!Usable(*this)) return;
  glBindTexture(Target(*this), texture);
  glTexParameteri(Target(*this), GL_GENERATE_MIPMAP, GL_TRUE);
  glCopyTexImage2D(ImageTarget(*this), 0, GL_RGBA, 0, 0, width, height, 0);
}

void Texture::CameraToTex(Camera* camera, int /*frame*/) {
  if (!UsableForCamera(*this, camera)) return;
  Global::camera_in_use = camera;
  const GLenum target = Target(*this);
  glBindTexture(target, texture);
  if (EnsurePair(*this)) {
    const int faces = IsCube(*this) ? 6 : 1;
    for (int i = 0; i < faces; ++i) {
      const GLenum image = IsCube(*this) ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + i : GL_TEXTURE_2D;
      glTexImage2D(image, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[0]);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, ImageTarget(*this), texture, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, framebuffer[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, framebuffer[1]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, framebuffer[1]);
  camera->Render();
  if (Global::shadows_enabled == 1) ShadowObject::Update(camera);
  FinishFramebuffer(target);
}

// Level 0 may differ from width x height (the mipmap builder scales an upload to powers of two):
// it is read whole and only the part that fits the caller's width x height buffer is copied.
void Texture::TexToBuffer(unsigned char* buffer, int /*frame*/) {
  if (buffer == nullptr || !Usable(*this)) return;
  const GLenum image = ImageTarget(*this);
  glBindTexture(Target(*this), texture);
  GLint gl_width = 0, gl_height = 0;
  glGetTexLevelParameteriv(image, 0, GL_TEXTURE_WIDTH, &gl_width);
  glGetTexLevelParameteriv(image, 0, GL_TEXTURE_HEIGHT, &gl_height);
  if (gl_width <= 0 || gl_height <= 0) return;
  std::vector<unsigned char> level(static_cast<size_t>(gl_width) * gl_height * 4);
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(image, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  const int rows = std::min(gl_height, height);
  const size_t row_bytes = static_cast<size_t>(std::min(gl_width, width)) * 4;
  for (int y = 0; y < rows; ++y)
    std::copy_n(&level[static_cast<size_t>(y) * gl_width * 4], row_bytes,
                buffer + static_cast<size_t>(y) * width * 4);
}

void Texture::DepthBufferToTex(Camera* camera) {
  if (IsCube(*this)) return;  // depth goes into 2D textures only
  if (camera == nullptr) {
    if (!Usable(*this)) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, 0, width, height, 0);
    return;
  }
  if (!UsableForCamera(*this, camera)) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  Global::camera_in_use = camera;
  if (EnsurePair(*this))
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[0]);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  // No colour attachment: nothing to draw into or read from.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindRenderbuffer(GL_RENDERBUFFER, framebuffer[1]);
  camera->Render();
  FinishFramebuffer(GL_TEXTURE_2D);
}
