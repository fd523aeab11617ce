#version 120
// Props: lit by the world's ambient light, the torch and fill lights the camera carries, their own
// base colour and emission, and lightning flashes; fogged toward the night colour.

uniform sampler2D colorMap;
uniform sampler2D normalMap;
uniform vec4 tangent;                    // x: strength of the normal map's relief, tenths
uniform vec3 emission;
uniform float attspec;                   // highlight strength
uniform vec3 basecolor;                  // the prop's own glow
uniform float lightningshaderintensity;  // 0 to 16 while a flash lasts
uniform float torchintensity;
uniform int active;                      // 0 shows the plain colour maps
uniform int showmodels;                  // 1 paints props in their base colour only
uniform float time;                      // 0 to 1 and back, for the flicker of the glow

varying vec2 texCoord;
varying vec3 eyePos;
varying vec3 eyeNormal;

const vec3 nightColour = vec3(0.0125, 0.025, 0.05);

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
  vec4 colour = texture2D(colorMap, texCoord);
  if (active == 0) {
    gl_FragColor = colour;
    return;
  }
  if (showmodels == 1) {
    gl_FragColor = vec4(basecolor + colour.rgb * 0.25, 1.0);
    return;
  }
  vec3 n = normalize(eyeNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 bump = texture2D(normalMap, texCoord).xyz * 2.0 - 1.0;
  bump.xy *= tangent.x * 6.0;
  vec3 nb = normalize(tangentFrame(n, eyePos, texCoord) * normalize(bump));
  float dist = length(eyePos);
  vec3 view = -eyePos / max(dist, 0.001);

  float facing = max(dot(nb, view), 0.0);
  float cone = smoothstep(0.78, 0.96, dot(view, vec3(0.0, 0.0, 1.0)));
  float reach = 1.0 / (1.0 + dist * dist / (420.0 * 420.0));
  vec3 torch = gl_LightSource[0].diffuse.rgb * (torchintensity * cone * reach * facing);
  vec3 fill = gl_LightSource[1].diffuse.rgb * (facing / (1.0 + dist / 600.0));
  float shine = pow(max(dot(reflect(-view, nb), view), 0.0), 32.0) * attspec * 24.0 * (cone * reach + 0.15);

  // Light from above and around stands in for the baked light the level has.
  float sky = 0.55 + 0.45 * nb.y;
  vec3 ambient = gl_LightModel.ambient.rgb * 1.6 * sky;
  vec3 glow = basecolor * (0.22 + 0.06 * time) + emission * (0.8 + 0.4 * time);
  float flash = lightningshaderintensity / 16.0;
  vec3 lightning = vec3(0.55, 0.62, 0.85) * flash * 0.45 * (0.4 + 0.6 * facing);

  vec3 result = colour.rgb * (ambient + glow + torch + fill + lightning) + vec3(shine);
  float fog = clamp((dist - 250.0) / 1550.0, 0.0, 1.0);
  result = mix(result, nightColour, fog * fog * (3.0 - 2.0 * fog));
  gl_FragColor = vec4(result, colour.a);
}
