// The texture record: one OpenGL texture object and the way surfaces use it (file, flags, blend,
// coordinate set, 2D transform, animation frames, cube-map settings, texture-environment triples).
// Brushes and shader slots hold plain pointers to textures and never own them.
//
// Member order is part of the interface: the command layer reaches members by their 1-based
// position in this declaration, statics counted (texture 1, tex_list 2, file 3 ... tex_list_all 20).
// The registries are constant-initialised, so they exist before any program code runs.
#pragma once

#include <string>
#include <vector>

class Texture {
 public:
  unsigned int texture = 0;  // GL name; for an animation strip the name of frame 0
  // The distinct textures made by the loaders, searched when a load may share.
  static inline constinit std::vector<Texture*> tex_list{};
  std::string file;                 // resolved path the texture came from; empty when created
  std::vector<unsigned int> frames;  // GL names of the frames of a strip of three or more frames
  int flags = 0;                    // load and render flags, after the filters
  int blend = 2;                    // texture blend mode (2 modulate)
  int coords = 0;                   // texture-coordinate set, 0 or 1
  float u_scale = 1;                // 1 / the scale given to the scaling command
  float v_scale = 1;
  float u_pos = 0;  // minus the offset given to the positioning command
  float v_pos = 0;
  float angle = 0;  // degrees
  std::string file_abs;
  int width = 0;  // pixels of one frame, face or tile
  int height = 0;
  int no_frames = 1;
  unsigned int* framebuffer = nullptr;  // framebuffer and depth-stencil renderbuffer names
  int cube_face = 0;
  int cube_mode = 1;  // 1 reflection map, 2 normal map
  // One entry per texture handed out by a load, repeats included.
  static inline constinit std::vector<Texture*> tex_list_all{};
  int texenv_target[12] = {};
  int texenv_pname[12] = {};
  int texenv_param[12] = {};
  int texenv_count = 0;  // valid triples, 0 to 12
};
