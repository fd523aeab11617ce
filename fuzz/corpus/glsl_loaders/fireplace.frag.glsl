#version 120
// Picks frame `animation` of a sheet of `columns` x `rows` cells, counted left to right and top to
// bottom, and shows it over the quad; dark pixels let the hearth show through.

uniform sampler2D tex;
uniform int rows;
uniform int columns;
uniform int animation;
uniform float lightningshaderintensity;

varying vec2 texCoord;

void main() {
  int cols = columns > 0 ? columns : 1;
  int rws = rows > 0 ? rows : 1;
  int frame = animation;
  int row = frame / cols;
  int col = frame - row * cols;
  row = row - (row / rws) * rws;
  vec2 inCell = clamp(texCoord, 0.004, 0.996);
  vec2 uv = (inCell + vec2(float(col), float(row))) / vec2(float(cols), float(rws));
  vec4 c = texture2D(tex, uv);
  float glow = max(c.r, max(c.g, c.b));
  if (c.a < 0.06 || glow < 0.03) discard;
  // A flash outside pales the fire a little.
  float flash = lightningshaderintensity / 16.0;
  gl_FragColor = vec4(c.rgb * (1.15 - 0.15 * flash), c.a);
}
