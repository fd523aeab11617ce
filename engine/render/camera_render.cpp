// The per-camera pass: set the camera and the lights up, walk the scene from the root pivot
// deciding for each entity whether and how it is drawn, and draw the render list in order.
#include <GL/glew.h>

#include "engine/render/camera.h"
#include "engine/render/global.h"
#include "engine/render/light.h"
#include "engine/scene/pivot.h"

void Camera::Render() {
  Update();
  for (Light* light : Light::light_list) light->Update();
  render_list.clear();
  engine::StartEngine();
  Global::root_ent->VisitVisibleTree(
      [](Entity* entity, Camera* camera) { UpdateEntityRender(entity, camera); }, this);
}

void Camera::UpdateEntityRender(Entity* entity, Entity*) {
  entity->old_x = entity->EntityX(1);
  entity->old_y = entity->EntityY(1);
  entity->old_z = entity->EntityZ(1);
  entity->old_mat = entity->mat;
}
