// GLSL sources of the renderer (private to the GL files).
#pragma once

namespace farm::gl::shaders {

inline constexpr int kMaxLights = 8;

// The scene program comes in variants: the source below is compiled with a line of
// #defines in front (after the version header), one per feature the draw needs. On the
// software renderer a branch on a uniform still runs both sides for every pixel, so
// features a draw does not use must not be in its shader at all.
//   TEXTURE      multiply by the texture
//   UNLIT        colour and emission only (no light, no fog)
//   SHADOWS      the sun's shadow map (SOFT_SHADOWS: four taps, not one; MOVING_SHADOWS:
//                a second map of the moving casters)
//   LIGHTS       point and spot lights (uLightCount of them)
//   FOG 1|2|3    linear, exponential, exponential squared
//   VERTEX_LIT   light worked out per vertex (the low quality): no shadows
//   MERGED n     up to n copies of the mesh in one plain draw, each reading its instance from
//                the Instances block (see kMergedFloats) by its copy number

// In front of every stage: GLSL 330 core on the desktop, GLSL ES 300 in the browser, where
// nothing has a default precision but ints and floats of the vertex stage.
#ifdef __EMSCRIPTEN__
inline constexpr const char* kVersion =
    "#version 300 es\n"
    "precision highp float;\nprecision highp int;\n"
    "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
#else
inline constexpr const char* kVersion = "#version 330 core\n";
#endif

// A merged copy's instance in the Instances block: model matrix, normal matrix (three
// columns, each padded to a vec4), colour, emission rgb + receives-shadows flag.
inline constexpr int kMergedFloats = 9 * 4;

// Per-instance attributes follow the mesh's: model matrix (3..6), normal matrix (7..9),
// colour (10), emission rgb + receives-shadows flag (11). Merged copies carry their copy
// number (12) instead.
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
#ifdef MERGED
layout(location = 12) in float aCopy;
layout(std140) uniform Instances {
  vec4 uInstances[MERGED * 9];
};
#else
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmission;
#endif
uniform mat4 uViewProj;
uniform vec2 uTiling;
// Colour and emission are the instance's: flat, so the rasteriser sets up no gradients for
// them (on the software renderer that setup is paid per triangle, per component).
out vec3 vWorld;
flat out vec4 vColor;
flat out vec3 vEmission;
#ifdef TEXTURE
out vec2 vUv;
#endif
#if defined(VERTEX_LIT) && !defined(UNLIT)
uniform vec3 uAmbient;
uniform vec3 uSunDirection;   // towards the sun
uniform vec3 uSunColor;       // zero without a sun
#ifdef LIGHTS
uniform int uLightCount;
uniform vec4 uLightPosition[8];
uniform vec4 uLightColor[8];
uniform vec4 uLightDirection[8];
#endif
out vec3 vLight;
#elif !defined(UNLIT)
out vec3 vNormal;
#endif
#ifdef SHADOWS
uniform mat4 uShadowMatrix;
uniform vec3 uSunDirection;
uniform float uNormalOffset;  // world metres a receiver is pushed along its normal
out vec3 vShadow;             // the map is an orthographic view: no divide
flat out float vReceives;
#endif
void main() {
#ifdef MERGED
  int at = int(aCopy) * 9;
  mat4 model = mat4(uInstances[at], uInstances[at + 1], uInstances[at + 2], uInstances[at + 3]);
  mat3 normalMatrix = mat3(uInstances[at + 4].xyz, uInstances[at + 5].xyz, uInstances[at + 6].xyz);
  vec4 iColor = uInstances[at + 7];
  vec4 iEmission = uInstances[at + 8];
#else
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  mat3 normalMatrix = mat3(iNormal0, iNormal1, iNormal2);
#endif
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
#ifdef TEXTURE
  vUv = aUv * uTiling;
#endif
  vColor = iColor;
  vEmission = iEmission.rgb;
#if !defined(UNLIT)
  vec3 n = normalize(normalMatrix * aNormal);
#if defined(VERTEX_LIT)
  // Both faces lit alike: thin parts (leaves, signs) show from either side.
  vec3 light = uAmbient * mix(0.7, 1.1, n.y * 0.5 + 0.5);
  light += uSunColor * abs(dot(n, uSunDirection));
#ifdef LIGHTS
  for (int i = 0; i < uLightCount; ++i) {
    vec3 toLight = uLightPosition[i].xyz - world.xyz;
    float d = length(toLight);
    vec3 l = toLight / max(d, 1e-4);
    float fall = clamp(1.0 - (d * d) / (uLightPosition[i].w * uLightPosition[i].w), 0.0, 1.0);
    fall *= fall;
    float cone = 1.0;
    if (uLightDirection[i].w > -1.5)
      cone = smoothstep(uLightDirection[i].w, mix(uLightDirection[i].w, 1.0, 0.25), dot(-l, uLightDirection[i].xyz));
    light += uLightColor[i].rgb * abs(dot(n, l)) * fall * cone;
  }
#endif
  vLight = light;
#else
  vNormal = n;
#endif
#endif
#ifdef SHADOWS
  // Offset along the normal, more where the surface grazes the sun: no acne, little peter-panning.
  float grazing = 1.0 - clamp(dot(n, uSunDirection), 0.0, 1.0);
  vShadow = (uShadowMatrix * vec4(world.xyz + n * uNormalOffset * (0.3 + grazing), 1.0)).xyz;
  vReceives = iEmission.a;
#endif
  gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kSceneFragment = R"(
in vec3 vWorld;
flat in vec4 vColor;
flat in vec3 vEmission;
#ifdef TEXTURE
in vec2 vUv;
uniform sampler2D uTexture;
#endif
#if !defined(UNLIT)
#ifdef VERTEX_LIT
in vec3 vLight;
#else
in vec3 vNormal;
uniform vec3 uAmbient;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
#ifdef LIGHTS
uniform int uLightCount;
uniform vec4 uLightPosition[8];   // xyz, range
uniform vec4 uLightColor[8];      // rgb times intensity
uniform vec4 uLightDirection[8];  // xyz travel direction, w: cos of the cone's edge (-2: point)
#endif
#endif
#ifdef FOG
uniform vec3 uCameraPosition;
uniform vec3 uFogParams;          // start, end, density
uniform vec3 uFogColor;
#endif
#endif
#ifdef SHADOWS
in vec3 vShadow;
flat in float vReceives;
uniform sampler2DShadow uShadowMap;        // the still casters, kept between frames
#ifdef MOVING_SHADOWS
uniform sampler2DShadow uMovingShadowMap;  // this frame's moving casters, same projection
#endif
uniform float uShadowTexel;
#endif
out vec4 fragColor;

#ifdef SHADOWS
float shadowTaps(sampler2DShadow map, vec3 p) {
#ifdef SOFT_SHADOWS
  // Four bilinear comparisons a texel apart: a wider soft edge.
  float s = texture(map, vec3(p.xy + vec2(-1.0, -1.0) * uShadowTexel, p.z));
  s += texture(map, vec3(p.xy + vec2(1.0, -1.0) * uShadowTexel, p.z));
  s += texture(map, vec3(p.xy + vec2(-1.0, 1.0) * uShadowTexel, p.z));
  s += texture(map, vec3(p.xy + vec2(1.0, 1.0) * uShadowTexel, p.z));
  return s * 0.25;
#else
  // One bilinear comparison: a texel-wide soft edge for a single tap.
  return texture(map, p);
#endif
}

float sunVisibility() {
  vec3 p = vShadow;
  float s = shadowTaps(uShadowMap, p);
#ifdef MOVING_SHADOWS
  s = min(s, shadowTaps(uMovingShadowMap, p));
#endif
  // Outside the map (and for surfaces that do not receive) the sun shines.
  float outside = float(any(lessThanEqual(p.xy, vec2(0.0))) || any(greaterThanEqual(p, vec3(1.0))));
  return max(s, max(outside, 1.0 - vReceives));
}
#endif

void main() {
  vec4 albedo = vColor;
#ifdef TEXTURE
  albedo *= texture(uTexture, vUv);
#endif
  vec3 color = albedo.rgb;
#if !defined(UNLIT)
#ifdef VERTEX_LIT
  color *= vLight;
#else
  vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
  // A little more ambient from above than below keeps low-poly shapes readable.
  vec3 light = uAmbient * mix(0.7, 1.1, n.y * 0.5 + 0.5);
  float sun = max(dot(n, uSunDirection), 0.0);
#ifdef SHADOWS
  sun *= sunVisibility();
#endif
  light += uSunColor * sun;
#ifdef LIGHTS
  for (int i = 0; i < uLightCount; ++i) {
    vec3 toLight = uLightPosition[i].xyz - vWorld;
    float d = length(toLight);
    vec3 l = toLight / max(d, 1e-4);
    float fall = clamp(1.0 - (d * d) / (uLightPosition[i].w * uLightPosition[i].w), 0.0, 1.0);
    fall *= fall;
    float cone = 1.0;
    if (uLightDirection[i].w > -1.5) {
      float c = dot(-l, uLightDirection[i].xyz);
      cone = smoothstep(uLightDirection[i].w, mix(uLightDirection[i].w, 1.0, 0.25), c);
    }
    light += uLightColor[i].rgb * max(dot(n, l), 0.0) * fall * cone;
  }
#endif
  color *= light;
#endif
#endif
  color += vEmission;
#if defined(FOG) && !defined(UNLIT)
  float d = distance(vWorld, uCameraPosition);
#if FOG == 1
  float f = clamp((uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 1e-3), 0.0, 1.0);
#elif FOG == 2
  float f = exp(-uFogParams.z * d);
#else
  float f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
#endif
  color = mix(uFogColor, color, f);
#endif
  fragColor = vec4(color, albedo.a);
}
)";

inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uViewProj;
void main() {
  gl_Position = uViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

inline constexpr const char* kShadowFragment = R"(
void main() {}
)";

// A full-screen triangle at the far plane, drawn after the opaque pass where nothing is.
// The view ray is interpolated from the corners (points on the far plane are linear in
// screen space), so each pixel only normalises it.
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProj;
uniform vec3 uCameraPosition;
out vec3 vRay;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vec4 far = uInverseViewProj * vec4(p, 1.0, 1.0);
  vRay = far.xyz / far.w - uCameraPosition;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
  float t = normalize(vRay).y;
  vec3 c = t >= 0.0 ? mix(uHorizon, uTop, pow(t, 0.6)) : mix(uHorizon, uGround, pow(-t, 0.4));
  fragColor = vec4(c, 1.0);
}
)";

// The 3D view drawn at a lower resolution, stretched over the window: a full-screen
// triangle reading the nearest texel (a filtered blit cost the software renderer twice as
// much, about as much as shading the scene).
inline constexpr const char* kUpscaleVertex = R"(
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

inline constexpr const char* kUpscaleFragment = R"(
uniform sampler2D uScene;
uniform vec2 uRatio;  // scene pixels per window pixel
out vec4 fragColor;
void main() {
  fragColor = vec4(texelFetch(uScene, ivec2(gl_FragCoord.xy * uRatio), 0).rgb, 1.0);
}
)";

inline constexpr const char* k2DVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

inline constexpr const char* k2DFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uMode;  // 0 colour only, 1 RGBA texture, 2 coverage atlas (red is alpha)
out vec4 fragColor;
void main() {
  if (uMode == 1) fragColor = vColor * texture(uTexture, vUv);
  else if (uMode == 2) fragColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vUv).r);
  else fragColor = vColor;
}
)";

}  // namespace farm::gl::shaders
