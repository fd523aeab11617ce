// Picking through a camera: the line from the near to the far plane under a viewport point. The
// rest of the picker is in engine/geometry/picker.cpp; this part needs the camera's matrices.
#include "engine/geometry/picker.h"
#include "engine/render/camera.h"
#include "engine/scene/entity.h"
#include "engine/scene/projection.h"

Entity* Picker::CameraPick(Camera* camera, float x, float y) {
  float near[3] = {0, 0, 0};
  float far[3] = {0, 0, 0};
  if (camera != nullptr) {
    camera->project_enabled = 1;
    // A viewport or matrix that gives no point leaves both ends at the origin: the pick misses.
    if (UnprojectPoint(x, y, 0, camera->mod_mat, camera->proj_mat, camera->Viewport, near[0],
                       near[1], near[2]) == 0 ||
        UnprojectPoint(x, y, 1, camera->mod_mat, camera->proj_mat, camera->Viewport, far[0], far[1],
                       far[2]) == 0) {
      near[0] = near[1] = near[2] = far[0] = far[1] = far[2] = 0;
    }
  }
  return Pick(near[0], near[1], -near[2], far[0], far[1], -far[2], 0);
}
