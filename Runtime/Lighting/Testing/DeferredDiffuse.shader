// A diffuse surface that draws in every rendering path, for the tests that compare the paths: the
// forward base pass lights it with the ambient probe and the main directional light (through the
// light's shadow map or its collected screen-space shadows when it has them), each additional pass
// adds one pixel light (a spot light through its map, a point light through its cube map), every
// shadow read as the deferred light passes read it; the deferred pass writes its albedo, normal and
// ambient light into the G-buffer (as 2^-light for a low-range camera, as it is for an HDR one),
// and the pre-pass passes write normals, then light the albedo from the light buffer (2^-light for
// a low-range camera, the light itself for an HDR one) and the ambient probe. Lights fade as
// (1 - d^2/r^2)^2 and spot cones soften over their outer quarter, the same in every path.
Shader "Test/DeferredDiffuse" {
Properties { _Color ("Colour", Color) = (1, 1, 1, 1) }
SubShader {
    Tags { "Queue" = "Geometry" }
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
uniform highp mat4 _Object2World;
out highp vec3 normal;
out highp vec3 worldPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (_Object2World * in_POSITION0).xyz;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPosition;
out lowp vec4 fragColor;
// The main light's shadow read as the deferred light pass reads it: the collected screen-space
// shadows at the pixel, or the map.
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec3 direct = _LightColor0.rgb * max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz))) * Shadow();
    fragColor = vec4(_Color.rgb * (ambient + direct), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
uniform highp mat4 _Object2World;
out highp vec3 normal;
out highp vec3 worldPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (_Object2World * in_POSITION0).xyz;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPosition;
out lowp vec4 fragColor;
// The main light's shadow read as the deferred light pass reads it: the collected screen-space
// shadows at the pixel, or the map.
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec3 direct = _LightColor0.rgb * max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz))) * Shadow();
    fragColor = vec4(_Color.rgb * (ambient + direct), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
uniform highp mat4 _Object2World;
out highp vec3 normal;
out highp vec3 worldPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (_Object2World * in_POSITION0).xyz;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPosition;
out lowp vec4 fragColor;
// The main light's shadow read as the deferred light pass reads it: the collected screen-space
// shadows at the pixel, or the map.
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec3 direct = _LightColor0.rgb * max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz))) * Shadow();
    fragColor = vec4(_Color.rgb * (ambient + direct), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_SCREEN" } "#version 300 es
#define SHADOWS_SCREEN 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
uniform highp mat4 _Object2World;
out highp vec3 normal;
out highp vec3 worldPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (_Object2World * in_POSITION0).xyz;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPosition;
out lowp vec4 fragColor;
// The main light's shadow read as the deferred light pass reads it: the collected screen-space
// shadows at the pixel, or the map.
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec3 direct = _LightColor0.rgb * max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz))) * Shadow();
    fragColor = vec4(_Color.rgb * (ambient + direct), 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
uniform highp mat4 _Object2World;
out highp vec3 normal;
out highp vec3 worldPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (_Object2World * in_POSITION0).xyz;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPosition;
out lowp vec4 fragColor;
// The main light's shadow read as the deferred light pass reads it: the collected screen-space
// shadows at the pixel, or the map.
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec3 direct = _LightColor0.rgb * max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz))) * Shadow();
    fragColor = vec4(_Color.rgb * (ambient + direct), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
uniform highp mat4 _Object2World;
out highp vec3 normal;
out highp vec3 worldPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (_Object2World * in_POSITION0).xyz;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPosition;
out lowp vec4 fragColor;
// The main light's shadow read as the deferred light pass reads it: the collected screen-space
// shadows at the pixel, or the map.
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec3 direct = _LightColor0.rgb * max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz))) * Shadow();
    fragColor = vec4(_Color.rgb * (ambient + direct), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
uniform highp mat4 _Object2World;
out highp vec3 normal;
out highp vec3 worldPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (_Object2World * in_POSITION0).xyz;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPosition;
out lowp vec4 fragColor;
// The main light's shadow read as the deferred light pass reads it: the collected screen-space
// shadows at the pixel, or the map.
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec3 direct = _LightColor0.rgb * max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz))) * Shadow();
    fragColor = vec4(_Color.rgb * (ambient + direct), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_SCREEN" } "#version 300 es
#define SHADOWS_SCREEN 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
uniform highp mat4 _Object2World;
out highp vec3 normal;
out highp vec3 worldPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (_Object2World * in_POSITION0).xyz;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPosition;
out lowp vec4 fragColor;
// The main light's shadow read as the deferred light pass reads it: the collected screen-space
// shadows at the pixel, or the map.
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPosition, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec3 direct = _LightColor0.rgb * max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz))) * Shadow();
    fragColor = vec4(_Color.rgb * (ambient + direct), 1.0);
}
#endif
" }
        }
    }
    Pass {
        Tags { "LightMode" = "ForwardAdd" }
        ZWrite Off
        Blend One One
        Program "vp" {
            SubProgram "gles3" { Keywords { "DIRECTIONAL" } "#version 300 es
#define DIRECTIONAL 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" } "#version 300 es
#define POINT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" "SHADOWS_CUBE" } "#version 300 es
#define POINT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" } "#version 300 es
#define SPOT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" } "#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3" { Keywords { "DIRECTIONAL" } "#version 300 es
#define DIRECTIONAL 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" } "#version 300 es
#define POINT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" "SHADOWS_CUBE" } "#version 300 es
#define POINT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" } "#version 300 es
#define SPOT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" } "#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
out highp vec3 normal;
out highp vec3 worldPos;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}
// The light's shadow read as the deferred light pass reads it: a point light's cube holds the
// distances to the light over its range, a spot light's map perspective depth.
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}

void main()
{
    vec3 n = normalize(normal);
#if defined(DIRECTIONAL)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec3 local = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
    float attenuation = Falloff(dot(local, local));
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    vec4 local = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = local.w > 0.0 ? Cone(length(local.xy / local.w) * 2.0) : 0.0;
    float attenuation = Falloff(dot(local.xyz, local.xyz)) * cone;
#endif
    attenuation *= Shadow();
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, toLight)) * attenuation, 1.0);
}
#endif
" }
        }
    }
    Pass {
        Tags { "LightMode" = "Deferred" }
        Program "vp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
out highp vec3 normal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
in highp vec3 normal;
layout(location = 0) out lowp vec4 albedo;
layout(location = 1) out lowp vec4 specular;
layout(location = 2) out mediump vec4 normals;
layout(location = 3) out mediump vec4 lighting;
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    albedo = vec4(_Color.rgb, 1.0);
    specular = vec4(0.0);
    normals = vec4(n * 0.5 + 0.5, 1.0);
    lighting = vec4(exp2(-_Color.rgb * ambient), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "ORVEX_HDR_ON" } "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
out highp vec3 normal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
in highp vec3 normal;
layout(location = 0) out lowp vec4 albedo;
layout(location = 1) out lowp vec4 specular;
layout(location = 2) out mediump vec4 normals;
layout(location = 3) out mediump vec4 lighting;
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    albedo = vec4(_Color.rgb, 1.0);
    specular = vec4(0.0);
    normals = vec4(n * 0.5 + 0.5, 1.0);
    lighting = vec4(_Color.rgb * ambient, 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
out highp vec3 normal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
in highp vec3 normal;
layout(location = 0) out lowp vec4 albedo;
layout(location = 1) out lowp vec4 specular;
layout(location = 2) out mediump vec4 normals;
layout(location = 3) out mediump vec4 lighting;
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    albedo = vec4(_Color.rgb, 1.0);
    specular = vec4(0.0);
    normals = vec4(n * 0.5 + 0.5, 1.0);
    lighting = vec4(exp2(-_Color.rgb * ambient), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "ORVEX_HDR_ON" } "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
out highp vec3 normal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
in highp vec3 normal;
layout(location = 0) out lowp vec4 albedo;
layout(location = 1) out lowp vec4 specular;
layout(location = 2) out mediump vec4 normals;
layout(location = 3) out mediump vec4 lighting;
void main()
{
    vec3 n = normalize(normal);
    vec4 n1 = vec4(n, 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    albedo = vec4(_Color.rgb, 1.0);
    specular = vec4(0.0);
    normals = vec4(n * 0.5 + 0.5, 1.0);
    lighting = vec4(_Color.rgb * ambient, 1.0);
}
#endif
" }
        }
    }
    Pass {
        Tags { "LightMode" = "PrepassBase" }
        Program "vp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
out highp vec3 normal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec3 normal;
out lowp vec4 fragColor;
void main()
{
    fragColor = vec4(normalize(normal) * 0.5 + 0.5, 0.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
out highp vec3 normal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec3 normal;
out lowp vec4 fragColor;
void main()
{
    fragColor = vec4(normalize(normal) * 0.5 + 0.5, 0.0);
}
#endif
" }
        }
    }
    Pass {
        Tags { "LightMode" = "PrepassFinal" }
        Program "vp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
out highp vec3 normal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform mediump sampler2D _LightBuffer;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
in highp vec3 normal;
out lowp vec4 fragColor;
void main()
{
    vec4 n1 = vec4(normalize(normal), 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_LightBuffer, 0));
#if defined(ORVEX_HDR_ON)
    vec3 light = texture(_LightBuffer, uv).rgb;
#else
    vec3 light = -log2(max(texture(_LightBuffer, uv).rgb, vec3(1.0 / 1024.0)));
#endif
    fragColor = vec4(_Color.rgb * (ambient + light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "ORVEX_HDR_ON" } "#version 300 es
#define ORVEX_HDR_ON 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
out highp vec3 normal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform mediump sampler2D _LightBuffer;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
in highp vec3 normal;
out lowp vec4 fragColor;
void main()
{
    vec4 n1 = vec4(normalize(normal), 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_LightBuffer, 0));
#if defined(ORVEX_HDR_ON)
    vec3 light = texture(_LightBuffer, uv).rgb;
#else
    vec3 light = -log2(max(texture(_LightBuffer, uv).rgb, vec3(1.0 / 1024.0)));
#endif
    fragColor = vec4(_Color.rgb * (ambient + light), 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
out highp vec3 normal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform mediump sampler2D _LightBuffer;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
in highp vec3 normal;
out lowp vec4 fragColor;
void main()
{
    vec4 n1 = vec4(normalize(normal), 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_LightBuffer, 0));
#if defined(ORVEX_HDR_ON)
    vec3 light = texture(_LightBuffer, uv).rgb;
#else
    vec3 light = -log2(max(texture(_LightBuffer, uv).rgb, vec3(1.0 / 1024.0)));
#endif
    fragColor = vec4(_Color.rgb * (ambient + light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "ORVEX_HDR_ON" } "#version 300 es
#define ORVEX_HDR_ON 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
out highp vec3 normal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform mediump sampler2D _LightBuffer;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
in highp vec3 normal;
out lowp vec4 fragColor;
void main()
{
    vec4 n1 = vec4(normalize(normal), 1.0);
    vec3 ambient = max(vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)), vec3(0.0));
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_LightBuffer, 0));
#if defined(ORVEX_HDR_ON)
    vec3 light = texture(_LightBuffer, uv).rgb;
#else
    vec3 light = -log2(max(texture(_LightBuffer, uv).rgb, vec3(1.0 / 1024.0)));
#endif
    fragColor = vec4(_Color.rgb * (ambient + light), 1.0);
}
#endif
" }
        }
    }
}
Fallback Off
}
