// Camera, light and pivot wrappers. TCamera and TLight keep class-wide mirrors of the engine's
// camera and light lists; TCamera exposes the camera's render steps; TLight reads and writes the
// OpenGL light parameters of the lights in use.
#pragma once

#include <memory>

#include "binding/entity.h"

class Camera;
class Light;
class Pivot;
class TMesh;
class TSprite;
class TSurface;

class TCamera : public TEntity {
 public:
  using EngineClass = Camera;
  int *vx = nullptr, *vy = nullptr, *vwidth = nullptr, *vheight = nullptr;
  float *cls_r = nullptr, *cls_g = nullptr, *cls_b = nullptr;
  unsigned char *cls_color = nullptr, *cls_zbuffer = nullptr;
  float *range_near = nullptr, *range_far = nullptr, *zoom = nullptr;
  int *proj_mode = nullptr, *fog_mode = nullptr;
  float *fog_r = nullptr, *fog_g = nullptr, *fog_b = nullptr;
  float *fog_range_near = nullptr, *fog_range_far = nullptr;
  int* project_enabled = nullptr;
  float *mod_mat = nullptr, *proj_mat = nullptr;  // 16 floats each
  int* Viewport = nullptr;                        // four ints
  float* frustum = nullptr;                       // 6 x 4 floats

  static const EntityMirrorPtr camera_list;
  static int camera_list_id;
  static float *projected_x, *projected_y, *projected_z;

  static std::shared_ptr<TCamera> CreateObject(Camera* camera);
  static std::shared_ptr<TCamera> GetObject(const Entity* address);
  static void InitGlobals();
  void InitFields() override;
  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent) override;
  void Update() override;

  // A new camera under parent (the root for none); it becomes current_camera.
  static std::shared_ptr<TCamera> CreateCamera(const std::shared_ptr<TEntity>& parent);
  void CameraViewport(int x, int y, int width, int height);
  void CameraClsColor(float red, float green, float blue);
  void CameraClsMode(int color, int zbuffer);
  void CameraRange(float near, float far);
  void CameraZoom(float zoom);
  void CameraProjMode(int mode);
  // y counts from the top of the display: the engine gets the graphics height minus y.
  std::shared_ptr<TEntity> CameraPick(float x, float y);
  void CameraFogMode(int mode);
  void CameraFogColor(float red, float green, float blue);
  void CameraFogRange(float near, float far);
  void CameraProject(float x, float y, float z);
  static float ProjectedX();
  static float ProjectedY();
  static float ProjectedZ();
  int EntityInView(const std::shared_ptr<TEntity>& entity);
  void Render();
  void UpdateSprite(const std::shared_ptr<TEntity>& sprite);
  void AddTransformedSpriteToSurface(const std::shared_ptr<TEntity>& sprite, const std::shared_ptr<TSurface>& surface);
  void RenderListAdd(const std::shared_ptr<TEntity>& mesh);
  void ExtractFrustum();
  float EntityInFrustum(const std::shared_ptr<TEntity>& entity);
  void accPerspective(float fovy, float aspect, float near, float far, float pixdx, float pixdy, float eyedx,
                      float eyedy, float focus);
  void accFrustum(float left, float right, float bottom, float top, float near, float far, float pixdx,
                  float pixdy, float eyedx, float eyedy, float focus);
  void UpdateProjMatrix();
  static void UpdateEntityRender(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TEntity>& camera);
  // Linear GL fog from this camera's range and colour (alpha 1) while the world fog switch is on;
  // otherwise fog off. Needs the GL context.
  void UpdateFog();

 protected:
  void UnbindFields() override;
};

class TLight : public TEntity {
 public:
  using EngineClass = Light;
  unsigned char *cast_shadow = nullptr, *light_type = nullptr;
  float* Range = nullptr;
  float *red = nullptr, *green = nullptr, *blue = nullptr;
  float *inner_ang = nullptr, *outer_ang = nullptr;

  static const EntityMirrorPtr light_list;
  static int light_list_id;
  static int *light_no, *no_lights, *max_lights, *gl_light;
  // The GL parameters of lights 0 to 7, in this order: ambient, diffuse, specular, position (4
  // values each), spot direction (3), spot exponent, spot cut-off, constant, linear and quadratic
  // attenuation (1 each).
  static float light_values[10][8][4];

  static std::shared_ptr<TLight> CreateObject(Light* light);
  static std::shared_ptr<TLight> GetObject(const Entity* address);
  static void InitGlobals();
  void InitFields() override;
  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent) override;
  void Update() override;

  static std::shared_ptr<TLight> CreateLight(int type, const std::shared_ptr<TEntity>& parent);
  void LightRange(float range);
  void LightColor(float red, float green, float blue);
  void LightConeAngles(float inner, float outer);
  // Reads (writes) the parameters of the lights in use, at most eight, from (to) OpenGL.
  static void GetLightValues();
  static void SetLightValues();

 protected:
  void UnbindFields() override;
};

class TPivot : public TEntity {
 public:
  using EngineClass = Pivot;
  static std::shared_ptr<TPivot> CreateObject(Pivot* pivot);
  static std::shared_ptr<TPivot> GetObject(const Entity* address);
  void InitFields() override;
  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent) override;
  void Update() override {}
  static std::shared_ptr<TPivot> CreatePivot(const std::shared_ptr<TEntity>& parent);
};
