#version 120
// Props: colour and normal map on the first coordinate set.

varying vec2 texCoord;
varying vec3 eyePos;
varying vec3 eyeNormal;

void main() {
  vec4 eye = gl_ModelViewMatrix * gl_Vertex;
  eyePos = eye.xyz;
  eyeNormal = normalize(gl_NormalMatrix * gl_Normal);
  texCoord = gl_MultiTexCoord0.st;
  gl_Position = gl_ProjectionMatrix * eye;
}
