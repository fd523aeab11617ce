// TKorv2D: switches the one OpenGL context between the engine's 3D state and the state the
// framework's 2D drawing expects. BeginVell2D/EndVell2D set the states explicitly and rebuild the
// engine's afterwards; EndMini2D/BeginMini2D save the whole state on the attribute and matrix
// stacks and take it back. TUtility holds one interpolation. Both are class functions only.
#pragma once

#include "framework/runtime.h"

class TKorv2D : public Object {
 public:
  static void BeginVell2D();  // before framework 2D drawing: pixel projection, y down, no 3D states
  static void EndVell2D();    // after it: the engine's 3D states, caches and the camera's fog back
  static void EndMini2D();    // saves the state the framework left (one level on every stack)
  static void BeginMini2D();  // takes back the level EndMini2D saved
  // One level more on the attribute, client-attribute and matrix stacks (EndMini2D's first step,
  // and the graphics set-up's).
  static void SaveState();

  // The colour matrix is pushed and popped only where the driver offers it (the imaging
  // subset); elsewhere selecting it is an error. Tests may force the answer (-1: ask the driver).
  static bool ColourMatrixOffered();
  static inline int force_colour_matrix = -1;
};

class TUtility : public Object {
 public:
  // current + factor x (target - current).
  static float UpdateValue(float current, float target, float factor);
};
