// A flat fill over the whole viewport, which the stencil paths draw where their mask allows: the
// stencil's colour fill and the darkening of stencil shadows.
#pragma once

namespace engine {

// The front material of a fill: ambient is the colour (with full-bright lighting, what shows),
// the diffuse alpha carries the opacity, no specular light.
void SetFillMaterial(float red, float green, float blue, float ambient_alpha, float alpha);

// Draws one front-facing quad over the viewport under identity projection and modelview
// matrices, both restored afterwards; no vertex buffer stays bound.
void DrawViewportQuad();

}  // namespace engine
