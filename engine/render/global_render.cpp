// The frame's drawing: every visible camera renders in order, then the shadow pass.
#include <GL/glew.h>

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/shadow_object.h"
#include "engine/scene/global.h"

void Global::RenderWorld() {
  std::stable_sort(Camera::cam_list.begin(), Camera::cam_list.end(),
                   [](const Camera* a, const Camera* b) { return a->order > b->order; });
  // By index: a camera's pass never adds or removes cameras, but the list is a static others see.
  for (size_t i = 0; i < Camera::cam_list.size(); ++i) {
    Camera* cam = Camera::cam_list[i];
    camera_in_use = cam;
    if (!cam->Hidden()) cam->Render();
  }
  if (shadows_enabled != 1) return;
  for (size_t i = 0; i < Camera::cam_list.size(); ++i) {
    Camera* cam = Camera::cam_list[i];
    camera_in_use = cam;
    if (!cam->Hidden()) ShadowObject::Update(cam);
  }
}

void Global::Wireframe(int enable) { glPolygonMode(GL_FRONT, enable != 0 ? GL_LINE : GL_FILL); }
