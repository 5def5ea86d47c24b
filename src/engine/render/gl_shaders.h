// GLSL 330 sources of the renderer (private to gl_renderer.cpp).
#pragma once

namespace farm::gl::shaders {

// The light arrays in kSceneFragment spell this size as a literal 8, since the raw string cannot
// see the constant, so change both together. uLightCount must not exceed it, because the shader
// loop indexes those arrays up to that count.
inline constexpr int kMaxLights = 8;

// Per-instance attributes follow the mesh's: model matrix (3..6), normal matrix (7..9),
// colour (10), emission rgb + receives-shadows flag (11).
inline constexpr const char* kSceneVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmission;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform vec2 uTiling;
uniform vec3 uSunDirection;   // towards the sun
uniform float uNormalOffset;  // world metres a receiver is pushed along its normal
uniform bool uShadows;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vEmission;
out vec4 vShadow;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
  vWorld = world.xyz;
  vNormal = n;
  vUv = aUv * uTiling;
  vColor = iColor;
  vEmission = iEmission;
  // Offset along the normal, more where the surface grazes the sun: no acne, little peter-panning.
  vShadow = vec4(0.0);
  if (uShadows) {
    float grazing = 1.0 - clamp(dot(n, uSunDirection), 0.0, 1.0);
    vShadow = uShadowMatrix * vec4(world.xyz + n * uNormalOffset * (0.3 + grazing), 1.0);
  }
  gl_Position = uViewProj * world;
}
)";

// Sums ambient, sun and lights, multiplies by albedo, then adds emission and last blends in fog,
// so emission fades with distance too. Unlit surfaces skip lighting and fog but keep emission.
// Points outside the shadow map count as sunlit. A light's falloff is squared: at half its range
// it gives (1 - 0.25)^2 = 0.5625, and at the full range 0. A cone edge of 0.8 fades in up to
// mix(0.8, 1, 0.25) = 0.85. Linear fog from 10 to 50 leaves (50 - 20) / 40 = 0.75 of the surface
// colour at distance 20.
inline constexpr const char* kSceneFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vEmission;
in vec4 vShadow;
uniform sampler2D uTexture;
uniform bool uHasTexture;
uniform bool uUnlit;
uniform vec3 uAmbient;
uniform bool uHasSun;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform bool uShadows;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform int uLightCount;
uniform vec4 uLightPosition[8];   // xyz, range
uniform vec4 uLightColor[8];      // rgb times intensity
uniform vec4 uLightDirection[8];  // xyz travel direction, w: cos of the cone's edge (-2: point)
uniform vec3 uCameraPosition;
uniform int uFogMode;             // 0 none, 1 linear, 2 exp, 3 exp squared
uniform vec3 uFogParams;          // start, end, density
uniform vec3 uFogColor;
out vec4 fragColor;

float sunVisibility() {
  if (!uShadows) return 1.0;
  vec3 p = vShadow.xyz / vShadow.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float s = 0.0;
  // Four bilinear comparisons a texel apart: a soft edge for the price of four taps.
  s += texture(uShadowMap, vec3(p.xy + vec2(-1.0, -1.0) * uShadowTexel, p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(1.0, -1.0) * uShadowTexel, p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(-1.0, 1.0) * uShadowTexel, p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(1.0, 1.0) * uShadowTexel, p.z));
  return s * 0.25;
}

void main() {
  vec4 albedo = vColor;
  if (uHasTexture) albedo *= texture(uTexture, vUv);
  vec3 color;
  if (uUnlit) {
    color = albedo.rgb;
  } else {
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    // A little more ambient from above than below keeps low-poly shapes readable.
    vec3 light = uAmbient * mix(0.7, 1.1, n.y * 0.5 + 0.5);
    if (uHasSun) {
      float visible = vEmission.a > 0.5 ? sunVisibility() : 1.0;
      light += uSunColor * max(dot(n, uSunDirection), 0.0) * visible;
    }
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
    color = albedo.rgb * light;
  }
  color += vEmission.rgb;
  if (!uUnlit && uFogMode != 0) {
    float d = distance(vWorld, uCameraPosition);
    float f;
    if (uFogMode == 1) f = clamp((uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 1e-3), 0.0, 1.0);
    else if (uFogMode == 2) f = exp(-uFogParams.z * d);
    else f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
    color = mix(uFogColor, color, f);
  }
  fragColor = vec4(color, albedo.a);
}
)";

// Reads position and model matrix from the same attribute locations as kSceneVertex (0 and 3 to
// 6), so the same mesh and instance layout serves both; keep them in step. Positions go in
// unshifted, because the offset against acne is applied to the receiver in kSceneVertex.
inline constexpr const char* kShadowVertex = R"(#version 330 core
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

// Writes no colour: the rasteriser's own depth is the whole result, the kind of value
// sunVisibility() compares against through its sampler2DShadow.
inline constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

// A full-screen triangle at the far plane, drawn after the opaque pass where nothing is.
inline constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Turns each pixel back into a view ray: the far-plane point is unprojected, divided by w, and the
// camera position subtracted, so both uniforms must come from the same camera. Height t picks the
// gradient, and both branches give uHorizon at t = 0, so there is no seam. At t = 0.1 the sky is
// already about 25% uTop, and at t = -0.1 about 40% uGround. The branch also keeps pow() from a
// negative base, which GLSL leaves undefined.
inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uCameraPosition;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
  vec4 far = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
  float t = dir.y;
  vec3 c = t >= 0.0 ? mix(uHorizon, uTop, pow(t, 0.6)) : mix(uHorizon, uGround, pow(-t, 0.4));
  fragColor = vec4(c, 1.0);
}
)";

// Takes positions with the origin at the top left and y downwards, in the units of uScreen, and
// flips y for clip space. On a 1280 by 720 screen, (640, 180) becomes (0, 0.5). uScreen must not
// be zero on either axis.
inline constexpr const char* k2DVertex = R"(#version 330 core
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

// The vertex colour tints in every mode, so white leaves a texture as it is. In mode 2 coverage
// scales alpha alone: alpha 0.8 over a red of 0.5 gives 0.4, with rgb not premultiplied, which
// calls for straight-alpha blending. Any other mode value draws plain colour.
inline constexpr const char* k2DFragment = R"(#version 330 core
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
