// Resolves a directional light's shadow map into a screen-sized mask: each pixel's world point from
// the camera's depth texture, looked up in the cascade that holds it. The second sub-shader is the
// one soft shadows pick (its tag names the filter); on this platform both sample the map once.
Shader "Hidden/Internal-PrePassCollectShadows" {
Properties {
    _ShadowMapTexture ("Shadow map", 2D) = "white" {}
}
SubShader {
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Program "vp" {
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_SPLIT_SPHERES" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_SPLIT_SPHERES" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
        }
    }
}
SubShader {
    Tags { "ShadowmapFilter" = "PCF_5x5" }
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Program "vp" {
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_SPLIT_SPHERES" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_SPLIT_SPHERES" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0.xy;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
#if defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
float Sample(highp vec3 coord)
{
#if defined(SHADOWS_NATIVE)
    return texture(_ShadowMapTexture, coord);
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    // The view-space point of the pixel from its depth: the ray ends on the far plane.
    highp float depth = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
    highp float near = _ProjectionParams.y;
    highp float far = _ProjectionParams.z;
    highp float viewZ = 2.0 * near * far / ((far + near) - depth * (far - near));
    highp vec4 view = vec4(ray * (viewZ / far), 1.0);
    highp vec4 world = _CameraToWorld * view;
    // The first cascade whose split sphere holds the point.
#if defined(SHADOWS_SPLIT_SPHERES)
    highp vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    highp vec3 coord = inside.x * (_World2Shadow * world).xyz + inside.y * (_World2Shadow1 * world).xyz +
                       inside.z * (_World2Shadow2 * world).xyz + inside.w * (_World2Shadow3 * world).xyz;
    float shadow = dot(inside, vec4(1.0)) > 0.0 ? Sample(coord) : 1.0;
    fragColor = vec4(max(shadow, _LightShadowData.x));
}
#endif
" }
        }
    }
}
Fallback Off
}
