#version 120
// Fireplace flames: one cell of an animated sheet on a sprite quad.

varying vec2 texCoord;

void main() {
  texCoord = gl_MultiTexCoord0.st;
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
