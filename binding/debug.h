// TDebug: an on-screen inspector of the scene for development. DebugWorld counts the wrapped
// entities by class; DebugEntity is a browser, driven by keypad keys, over every descendant of a
// root entity: it marks the chosen one in the 3D view (a translucent sphere round its mesh, a red
// copy of the chosen surface, an "X" and an "O" projected through the camera) and prints one of
// four information pages.
//
// Keys (virtual-key codes, each press counted once): keypad + and - choose the next and previous
// entity, keypad * and / the next and previous surface, keypad 0 switches the overlays, keypad
// 1 to 5 pick the page (4 and 5 show the same).
//
// All text goes through DrawOverlayText, so the calls belong between RenderWorld and the flip.
// The overlay meshes are ordinary entities of the scene (they show in the counts); they are made
// on first use and made again when a world clear has freed them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/runtime.h"

class TCamera;
class TEntity;
class TMesh;
class TSurface;

class TDebug : public Object {
 public:
  static inline int debug_entity_index = 0;   // descendant number of the chosen entity, 0 the root
  static inline int debug_surface_index = 0;  // 1-based; 0 when the chosen entity has no surface
  static inline int debug_overlays = 0;
  static inline int debug_page = 0;           // 0 no page
  static inline std::shared_ptr<TMesh> debug_sphere;
  static inline std::shared_ptr<TMesh> debug_surface_mesh;
  static inline std::shared_ptr<TSurface> debug_surface;

  // Every line TDebug draws passes here first (x, y, text) and then to DrawOverlayText; no
  // watcher by default.
  static inline std::function<void(int x, int y, const std::string& text)> text_watcher;

  // The counts of the wrappers on entity_list by kind, at x 0 from y 120 down. Returns 0.
  static int DebugWorld();
  // One frame of the browser under root; returns the chosen entity's wrapper (no object for an
  // entity without one, and for no root, which draws nothing).
  static std::shared_ptr<TEntity> DebugEntity(const std::shared_ptr<TEntity>& root,
                                              const std::shared_ptr<TCamera>& camera);

  static void UpdateBoundingSphere(const std::shared_ptr<TEntity>& entity);
  static void UpdateSurface(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TSurface>& surface);
  // "X" at the centre of a mesh's bounds (the position of any other entity), "O" at the entity's
  // world position, both projected through the camera; nothing without a camera.
  static void UpdateMarker(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TCamera>& camera);

  static void EntityInfo1(const std::shared_ptr<TEntity>& entity);
  static void EntityInfo2(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TSurface>& surface);
  static void EntityInfo3(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TSurface>& surface);
  static void EntityInfo4(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TCamera>& camera);

  // A value as the pages print it: anything strictly between -0.0001 and 0.0001 reads 0.
  static std::string ValueText(float value);

 private:
  static void Text(int x, int y, const std::string& text);
};
