#version 120
// Level surfaces: colour and normal map on the first coordinate set (units 0 and 1), the lightmap
// on the second (unit 2).

varying vec2 texCoord;
varying vec2 lightCoord;
varying vec3 eyePos;
varying vec3 eyeNormal;

void main() {
  vec4 eye = gl_ModelViewMatrix * gl_Vertex;
  eyePos = eye.xyz;
  eyeNormal = normalize(gl_NormalMatrix * gl_Normal);
  texCoord = gl_MultiTexCoord0.st;
  lightCoord = gl_MultiTexCoord2.st;
  gl_Position = gl_ProjectionMatrix * eye;
}
