#version 120
// Level surfaces: baked lightmap, the torch carried by the player, the camera's fill light,
// lightning flashes and fog toward the night colour.

uniform sampler2D diffuseMap;
uniform sampler2D normalMap;
uniform sampler2D lightMap;
uniform vec4 tangent;                    // x: strength of the normal map's relief
uniform vec3 emission;                   // light the surfaces give off themselves
uniform float attspec;                   // highlight strength; larger on glass and grates
uniform vec3 fogColor;
uniform float lightningshaderintensity;  // 0 to 16 while a flash lasts
uniform float torchintensity;
uniform int active;                      // 0 shows the plain colour maps

varying vec2 texCoord;
varying vec2 lightCoord;
varying vec3 eyePos;
varying vec3 eyeNormal;

const float lightmapSize = 128.0;

// Bilinear lightmap lookup by hand, so the result does not depend on the texture's filter. The
// pages store the square root of half the light; square and double it back.
vec3 lightmapAt(vec2 uv) {
  vec2 p = uv * lightmapSize - 0.5;
  vec2 f = fract(p);
  vec2 t = (floor(p) + 0.5) / lightmapSize;
  float s = 1.0 / lightmapSize;
  vec3 a = texture2D(lightMap, t, -16.0).rgb;
  vec3 b = texture2D(lightMap, t + vec2(s, 0.0), -16.0).rgb;
  vec3 c = texture2D(lightMap, t + vec2(0.0, s), -16.0).rgb;
  vec3 d = texture2D(lightMap, t + vec2(s, s), -16.0).rgb;
  vec3 e = mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
  return e * e * 2.0;
}

// Tangent frame from screen-space derivatives of position and texture coordinates.
mat3 tangentFrame(vec3 n, vec3 p, vec2 uv) {
  vec3 dp1 = dFdx(p), dp2 = dFdy(p);
  vec2 duv1 = dFdx(uv), duv2 = dFdy(uv);
  vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
  vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
  vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
  float len = max(dot(t, t), dot(b, b));
  float inv = len > 0.0 ? inversesqrt(len) : 0.0;
  return mat3(t * inv, b * inv, n);
}

void main() {
  vec4 colour = texture2D(diffuseMap, texCoord);
  if (colour.a < 0.04) discard;
  if (active == 0) {
    gl_FragColor = colour;
    return;
  }
  vec3 n = normalize(eyeNormal);
  vec3 bump = texture2D(normalMap, texCoord).xyz * 2.0 - 1.0;
  bump.xy *= tangent.x;
  bump = normalize(bump);
  vec3 nb = normalize(tangentFrame(n, eyePos, texCoord) * bump);
  float dist = length(eyePos);
  vec3 view = -eyePos / max(dist, 0.001);

  vec3 baked = lightmapAt(lightCoord);
  // The baked light has no direction; let the relief catch it as if it came from above.
  float relief = clamp(1.0 + 0.6 * dot(bump.xy, vec2(0.3, -0.55)), 0.4, 1.5);

  // Both engine lights ride with the camera: the torch (light 0) as a cone straight ahead, the
  // fill (light 1) all around.
  float facing = max(dot(nb, view), 0.0);
  float cone = smoothstep(0.78, 0.96, dot(view, vec3(0.0, 0.0, 1.0)));
  float reach = 1.0 / (1.0 + dist * dist / (420.0 * 420.0));
  vec3 torch = gl_LightSource[0].diffuse.rgb * (torchintensity * cone * reach * facing);
  vec3 fill = gl_LightSource[1].diffuse.rgb * (facing / (1.0 + dist / 600.0));
  float shine = pow(max(dot(reflect(-view, nb), view), 0.0), 24.0) * attspec * 60.0 * cone * reach;

  // Lightning: a cold wash everywhere, strongest where the windows' light falls.
  float flash = lightningshaderintensity / 16.0;
  float windowLight = clamp((baked.b - baked.r) * 3.0, 0.0, 1.0);
  vec3 lightning = vec3(0.55, 0.62, 0.85) * flash * (0.12 + 2.2 * windowLight);
  bool pane = attspec > 0.003;
  if (pane) lightning += vec3(0.7, 0.75, 1.0) * flash * 2.5;

  vec3 light = baked * relief + emission + torch + fill + lightning;
  vec3 result = colour.rgb * light + vec3(shine) * gl_LightSource[0].diffuse.rgb;
  float fog = clamp((dist - 250.0) / 1550.0, 0.0, 1.0);
  result = mix(result, fogColor, fog * fog * (3.0 - 2.0 * fog));
  gl_FragColor = vec4(result, colour.a);
}
