// Render to texture: uploads, copies, camera renders and depth into a texture, and read-back.
// Every operation first checks that the texture can take it (a GL name, a size the driver
// accepts, a cube face that exists, square cube faces, a GL texture of the kind its flags name);
// otherwise it touches neither the texture nor GL, and prints a line where the texture can never
// take it. Mipmap generation is switched on on the texture's own target before a copy, so the
// copy itself builds the levels. A cube map gets storage for all six faces before any face is
// written: the driver treats the six as one texture and must never meet one with faces missing
// or of two sizes. A face that has storage keeps it, and its pixels, whatever its size.
#include "engine/render/render_to_texture.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/mipmap_upload.h"
#include "engine/render/shadow_object.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"
#include "engine/scene/log.h"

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

// Only a face without any storage is given some, blank and built as an upload builds it, so
// every face of the cube has the one size the mipmap builder stores (a power of two) and its
// levels: faces of two sizes make an incomplete cube, whose writes the driver does not keep. A
// face that has a level 0 keeps it and its pixels, whatever its size.
void AllocateCubeFaces(const Texture& t) {
  std::vector<unsigned char> blank;
  for (int i = 0; i < 6; ++i) {
    const GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + i;
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(face, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(face, 0, GL_TEXTURE_HEIGHT, &h);
    if (w > 0 && h > 0) continue;
    if (blank.empty()) blank.assign(static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4, 0);
    BuildMipmaps(GL_TEXTURE_CUBE_MAP, face, t.width, t.height, blank.data());
  }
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

// Cube faces are square, so a cube map of another shape can never be made: refused with a line
// (an upload of it would read the caller's width x height buffer as some other shape).
bool SquareFaces(const Texture& t) {
  if (t.width == t.height) return true;
  engine::EngineLog("Error: Cube Map Faces Not Square: " + std::to_string(t.width) + " x " + std::to_string(t.height));
  return false;
}

// A live texture whose size the driver takes, with a face to work on.
bool Usable(const Texture& t) {
  if (t.texture == 0 || ImageTarget(t) == 0 || t.width <= 0 || t.height <= 0) return false;
  const GLint limit = Limit(IsCube(t) ? GL_MAX_CUBE_MAP_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE);
  return t.width <= limit && t.height <= limit && (!IsCube(t) || SquareFaces(t));
}

// Binds the texture on target. A GL texture takes its kind at its first bind, and flags changed
// since (a 2D texture given the cube flag, a cube map or a 3D material that lost it) name another
// target: that bind fails and leaves the texture bound there before in place, so the operation
// would write into that one. Refused with a line instead; the error the failed bind raised is
// taken off the GL error flag, as the operation answers for it here.
bool BindOwn(const Texture& t, GLenum target) {
  glBindTexture(target, t.texture);
  const bool cube = target == GL_TEXTURE_CUBE_MAP;
  if (Limit(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D) == static_cast<GLint>(t.texture)) return true;
  glGetError();
  engine::EngineLog((cube ? "Error: Texture Is Not A Cube Map: " : "Error: Texture Is Not A 2D Texture: ") + t.file);
  return false;
}

// Binds the texture for a write into its image: a cube map's faces all get storage first.
bool BindForWrite(const Texture& t) {
  if (!BindOwn(t, Target(t))) return false;
  if (IsCube(t)) engine::AllocateCubeFaces(t);
  return true;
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
  if (buffer == nullptr || !Usable(*this) || !BindForWrite(*this)) return;
  engine::BuildMipmaps(Target(*this), ImageTarget(*this), width, height, buffer);
}

// A cube face stored at another size (the mipmap builder's power of two) takes the copy into its
// lower-left corner, where TexToBuffer reads: made anew at width x height it would leave the cube
// with faces of two sizes, and the driver does not keep the copy.
void Texture::BackBufferToTex(int /*frame*/) {
  if (!Usable(*this) || !BindForWrite(*this)) return;
  glTexParameteri(Target(*this), GL_GENERATE_MIPMAP, GL_TRUE);
  const GLenum image = ImageTarget(*this);
  GLint face_width = width, face_height = height;
  if (IsCube(*this)) {
    glGetTexLevelParameteriv(image, 0, GL_TEXTURE_WIDTH, &face_width);
    glGetTexLevelParameteriv(image, 0, GL_TEXTURE_HEIGHT, &face_height);
  }
  if (face_width == width && face_height == height)
    glCopyTexImage2D(image, 0, GL_RGBA, 0, 0, width, height, 0);
  else
    glCopyTexSubImage2D(image, 0, 0, 0, 0, 0, std::min(face_width, width), std::min(face_height, height));
}

void Texture::CameraToTex(Camera* camera, int /*frame*/) {
  if (!UsableForCamera(*this, camera) || !BindOwn(*this, Target(*this))) return;
  Global::camera_in_use = camera;
  const GLenum target = Target(*this);
  // A cube map's faces keep what was loaded or written into them and their size: the camera
  // draws over its viewport of the face it renders into (its lower-left corner where the face is
  // larger), and only faces without storage are given some.
  if (EnsurePair(*this)) {
    if (IsCube(*this))
      engine::AllocateCubeFaces(*this);
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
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
  if (buffer == nullptr || !Usable(*this) || !BindOwn(*this, Target(*this))) return;
  const GLenum image = ImageTarget(*this);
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
    if (!Usable(*this) || !BindOwn(*this, GL_TEXTURE_2D)) return;
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, 0, width, height, 0);
    return;
  }
  if (!UsableForCamera(*this, camera) || !BindOwn(*this, GL_TEXTURE_2D)) return;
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

bool engine::BindForRender(const Texture& texture, bool cube) {
  if (cube && !SquareFaces(texture)) return false;
  return BindOwn(texture, cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
}
