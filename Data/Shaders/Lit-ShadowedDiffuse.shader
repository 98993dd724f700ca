// A diffuse surface lit by the main directional light and pixel lights that receives their shadows
// (read from the light's map, or from the screen-space mask of a directional light) and casts its
// own through its shadow-caster pass. Every variant has a GLSL ES 1.00 program for OpenGL ES 2.0
// (first) beside its GLSL ES 3.00 one; there the comparing sampler of the native variants comes
// with the shadow-sampler extension, and a device without it gets no native variant at all (its
// maps are depth textures compared in the shader).
Shader "Lit/Shadowed Diffuse" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
}
SubShader {
    Tags { "Queue" = "Geometry" "RenderType" = "Opaque" }
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    // GLSL ES 1.00 makes no 3x3 matrix of a 4x4 one: the normal goes through as a direction.
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture2D(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    gl_FragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
out highp vec3 worldNormal;
out highp vec4 shadowCoord;
out highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec4 shadowCoord;
in highp vec4 screenPosition;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    fragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_DEPTH" } "#define SHADOWS_DEPTH 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    // GLSL ES 1.00 makes no 3x3 matrix of a 4x4 one: the normal goes through as a direction.
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture2D(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    gl_FragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
out highp vec3 worldNormal;
out highp vec4 shadowCoord;
out highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec4 shadowCoord;
in highp vec4 screenPosition;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    fragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    // GLSL ES 1.00 makes no 3x3 matrix of a 4x4 one: the normal goes through as a direction.
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture2D(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    gl_FragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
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
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
out highp vec3 worldNormal;
out highp vec4 shadowCoord;
out highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec4 shadowCoord;
in highp vec4 screenPosition;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    fragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_SCREEN" } "#define SHADOWS_SCREEN 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    // GLSL ES 1.00 makes no 3x3 matrix of a 4x4 one: the normal goes through as a direction.
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture2D(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    gl_FragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_SCREEN" } "#version 300 es
#define SHADOWS_SCREEN 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
out highp vec3 worldNormal;
out highp vec4 shadowCoord;
out highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec4 shadowCoord;
in highp vec4 screenPosition;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    fragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    // GLSL ES 1.00 makes no 3x3 matrix of a 4x4 one: the normal goes through as a direction.
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture2D(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    gl_FragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
out highp vec3 worldNormal;
out highp vec4 shadowCoord;
out highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec4 shadowCoord;
in highp vec4 screenPosition;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    fragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_DEPTH" } "#define SHADOWS_DEPTH 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    // GLSL ES 1.00 makes no 3x3 matrix of a 4x4 one: the normal goes through as a direction.
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture2D(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    gl_FragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
out highp vec3 worldNormal;
out highp vec4 shadowCoord;
out highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec4 shadowCoord;
in highp vec4 screenPosition;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    fragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    // GLSL ES 1.00 makes no 3x3 matrix of a 4x4 one: the normal goes through as a direction.
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture2D(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    gl_FragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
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
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
out highp vec3 worldNormal;
out highp vec4 shadowCoord;
out highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec4 shadowCoord;
in highp vec4 screenPosition;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    fragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_SCREEN" } "#define SHADOWS_SCREEN 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    // GLSL ES 1.00 makes no 3x3 matrix of a 4x4 one: the normal goes through as a direction.
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec4 shadowCoord;
varying highp vec4 screenPosition;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture2D(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    gl_FragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_SCREEN" } "#version 300 es
#define SHADOWS_SCREEN 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _ProjectionParams;
out highp vec3 worldNormal;
out highp vec4 shadowCoord;
out highp vec4 screenPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    shadowCoord = _World2Shadow * world;
    // Screen positions count from the bottom also where the projection is flipped.
    screenPosition = vec4(gl_Position.x, gl_Position.y * _ProjectionParams.x, gl_Position.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec4 shadowCoord;
in highp vec4 screenPosition;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    return max(texture(_ShadowMapTexture, uv).r, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    fragColor = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * lambert * Shadow()), 1.0);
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
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = textureCube(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 worldNormal;
out highp vec3 worldPosition;
out highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec3 worldPosition;
in highp vec4 shadowCoord;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_DEPTH" } "#define SHADOWS_DEPTH 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = textureCube(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 worldNormal;
out highp vec3 worldPosition;
out highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec3 worldPosition;
in highp vec4 shadowCoord;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = textureCube(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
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
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 worldNormal;
out highp vec3 worldPosition;
out highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec3 worldPosition;
in highp vec4 shadowCoord;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_CUBE" } "#define SHADOWS_CUBE 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = textureCube(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_CUBE" } "#version 300 es
#define SHADOWS_CUBE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 worldNormal;
out highp vec3 worldPosition;
out highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec3 worldPosition;
in highp vec4 shadowCoord;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = textureCube(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 worldNormal;
out highp vec3 worldPosition;
out highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec3 worldPosition;
in highp vec4 shadowCoord;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_DEPTH" } "#define SHADOWS_DEPTH 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = textureCube(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 worldNormal;
out highp vec3 worldPosition;
out highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec3 worldPosition;
in highp vec4 shadowCoord;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = textureCube(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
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
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 worldNormal;
out highp vec3 worldPosition;
out highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec3 worldPosition;
in highp vec4 shadowCoord;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_CUBE" } "#define SHADOWS_CUBE 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_NATIVE) && !defined(SHADOWS_SCREEN) && !defined(SHADOWS_CUBE)
#extension GL_EXT_shadow_samplers : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
varying highp vec3 worldNormal;
varying highp vec3 worldPosition;
varying highp vec4 shadowCoord;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = textureCube(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture2D(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_CUBE" } "#version 300 es
#define SHADOWS_CUBE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec3 worldNormal;
out highp vec3 worldPosition;
out highp vec4 shadowCoord;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(_Object2World) * in_NORMAL0;
    worldPosition = world.xyz;
    shadowCoord = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 worldNormal;
in highp vec3 worldPosition;
in highp vec4 shadowCoord;
out lowp vec4 fragColor;
float Shadow()
{
#if defined(SHADOWS_CUBE)
    highp vec3 toLight = worldPosition - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, toLight).r;
    return max(length(toLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
#elif defined(SHADOWS_NATIVE)
    return max(texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    float depth = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
    return max(shadowCoord.z / shadowCoord.w <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(toLight)));
    float falloff = 1.0 / (1.0 + 0.01 * dot(toLight, toLight));
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert * falloff * Shadow(), 1.0);
}
#endif
" }
        }
    }
    Pass {
        Tags { "LightMode" = "ShadowCaster" }
        Program "vp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 orvex_LightShadowBias;
uniform highp vec4 _LightPositionRange;
varying highp vec3 worldPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    worldPosition = world.xyz;
#if defined(SHADOWS_CUBE)
    gl_Position = glstate_matrix_mvp * _glesVertex;
#else
    // Pushed in along the normal by the normal bias, and away from the light by the depth bias.
    gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xyz - _glesNormal * orvex_LightShadowBias.z, 1.0);
    gl_Position.z += clamp(orvex_LightShadowBias.x / gl_Position.w, 0.0, 1.0);
#endif
}
#endif
#ifdef FRAGMENT
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform highp vec4 _LightPositionRange;
varying highp vec3 worldPosition;
void main()
{
#if defined(SHADOWS_CUBE)
    // A colour cube map of eight bits a channel keeps the distance over the range to 1/255.
    gl_FragColor = vec4(length(worldPosition - _LightPositionRange.xyz) * _LightPositionRange.w);
#else
    gl_FragColor = vec4(0.0);
#endif
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 orvex_LightShadowBias;
uniform highp vec4 _LightPositionRange;
out highp vec3 worldPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    worldPosition = world.xyz;
#if defined(SHADOWS_CUBE)
    gl_Position = glstate_matrix_mvp * in_POSITION0;
#else
    // Pushed in along the normal by the normal bias, and away from the light by the depth bias.
    gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xyz - in_NORMAL0 * orvex_LightShadowBias.z, 1.0);
    gl_Position.z += clamp(orvex_LightShadowBias.x / gl_Position.w, 0.0, 1.0);
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _LightPositionRange;
in highp vec3 worldPosition;
out highp vec4 fragColor;
void main()
{
#if defined(SHADOWS_CUBE)
    fragColor = vec4(length(worldPosition - _LightPositionRange.xyz) * _LightPositionRange.w);
#else
    fragColor = vec4(0.0);
#endif
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_CUBE" } "#define SHADOWS_CUBE 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 orvex_LightShadowBias;
uniform highp vec4 _LightPositionRange;
varying highp vec3 worldPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    worldPosition = world.xyz;
#if defined(SHADOWS_CUBE)
    gl_Position = glstate_matrix_mvp * _glesVertex;
#else
    // Pushed in along the normal by the normal bias, and away from the light by the depth bias.
    gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xyz - _glesNormal * orvex_LightShadowBias.z, 1.0);
    gl_Position.z += clamp(orvex_LightShadowBias.x / gl_Position.w, 0.0, 1.0);
#endif
}
#endif
#ifdef FRAGMENT
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform highp vec4 _LightPositionRange;
varying highp vec3 worldPosition;
void main()
{
#if defined(SHADOWS_CUBE)
    // A colour cube map of eight bits a channel keeps the distance over the range to 1/255.
    gl_FragColor = vec4(length(worldPosition - _LightPositionRange.xyz) * _LightPositionRange.w);
#else
    gl_FragColor = vec4(0.0);
#endif
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_CUBE" } "#version 300 es
#define SHADOWS_CUBE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 orvex_LightShadowBias;
uniform highp vec4 _LightPositionRange;
out highp vec3 worldPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    worldPosition = world.xyz;
#if defined(SHADOWS_CUBE)
    gl_Position = glstate_matrix_mvp * in_POSITION0;
#else
    // Pushed in along the normal by the normal bias, and away from the light by the depth bias.
    gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xyz - in_NORMAL0 * orvex_LightShadowBias.z, 1.0);
    gl_Position.z += clamp(orvex_LightShadowBias.x / gl_Position.w, 0.0, 1.0);
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _LightPositionRange;
in highp vec3 worldPosition;
out highp vec4 fragColor;
void main()
{
#if defined(SHADOWS_CUBE)
    fragColor = vec4(length(worldPosition - _LightPositionRange.xyz) * _LightPositionRange.w);
#else
    fragColor = vec4(0.0);
#endif
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 orvex_LightShadowBias;
uniform highp vec4 _LightPositionRange;
varying highp vec3 worldPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    worldPosition = world.xyz;
#if defined(SHADOWS_CUBE)
    gl_Position = glstate_matrix_mvp * _glesVertex;
#else
    // Pushed in along the normal by the normal bias, and away from the light by the depth bias.
    gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xyz - _glesNormal * orvex_LightShadowBias.z, 1.0);
    gl_Position.z += clamp(orvex_LightShadowBias.x / gl_Position.w, 0.0, 1.0);
#endif
}
#endif
#ifdef FRAGMENT
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform highp vec4 _LightPositionRange;
varying highp vec3 worldPosition;
void main()
{
#if defined(SHADOWS_CUBE)
    // A colour cube map of eight bits a channel keeps the distance over the range to 1/255.
    gl_FragColor = vec4(length(worldPosition - _LightPositionRange.xyz) * _LightPositionRange.w);
#else
    gl_FragColor = vec4(0.0);
#endif
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 orvex_LightShadowBias;
uniform highp vec4 _LightPositionRange;
out highp vec3 worldPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    worldPosition = world.xyz;
#if defined(SHADOWS_CUBE)
    gl_Position = glstate_matrix_mvp * in_POSITION0;
#else
    // Pushed in along the normal by the normal bias, and away from the light by the depth bias.
    gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xyz - in_NORMAL0 * orvex_LightShadowBias.z, 1.0);
    gl_Position.z += clamp(orvex_LightShadowBias.x / gl_Position.w, 0.0, 1.0);
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _LightPositionRange;
in highp vec3 worldPosition;
out highp vec4 fragColor;
void main()
{
#if defined(SHADOWS_CUBE)
    fragColor = vec4(length(worldPosition - _LightPositionRange.xyz) * _LightPositionRange.w);
#else
    fragColor = vec4(0.0);
#endif
}
#endif
" }
            SubProgram "gles" { Keywords { "SHADOWS_CUBE" } "#define SHADOWS_CUBE 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 orvex_LightShadowBias;
uniform highp vec4 _LightPositionRange;
varying highp vec3 worldPosition;
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    worldPosition = world.xyz;
#if defined(SHADOWS_CUBE)
    gl_Position = glstate_matrix_mvp * _glesVertex;
#else
    // Pushed in along the normal by the normal bias, and away from the light by the depth bias.
    gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xyz - _glesNormal * orvex_LightShadowBias.z, 1.0);
    gl_Position.z += clamp(orvex_LightShadowBias.x / gl_Position.w, 0.0, 1.0);
#endif
}
#endif
#ifdef FRAGMENT
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform highp vec4 _LightPositionRange;
varying highp vec3 worldPosition;
void main()
{
#if defined(SHADOWS_CUBE)
    // A colour cube map of eight bits a channel keeps the distance over the range to 1/255.
    gl_FragColor = vec4(length(worldPosition - _LightPositionRange.xyz) * _LightPositionRange.w);
#else
    gl_FragColor = vec4(0.0);
#endif
}
#endif
" }
            SubProgram "gles3" { Keywords { "SHADOWS_CUBE" } "#version 300 es
#define SHADOWS_CUBE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 orvex_LightShadowBias;
uniform highp vec4 _LightPositionRange;
out highp vec3 worldPosition;
void main()
{
    highp vec4 world = _Object2World * in_POSITION0;
    worldPosition = world.xyz;
#if defined(SHADOWS_CUBE)
    gl_Position = glstate_matrix_mvp * in_POSITION0;
#else
    // Pushed in along the normal by the normal bias, and away from the light by the depth bias.
    gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xyz - in_NORMAL0 * orvex_LightShadowBias.z, 1.0);
    gl_Position.z += clamp(orvex_LightShadowBias.x / gl_Position.w, 0.0, 1.0);
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _LightPositionRange;
in highp vec3 worldPosition;
out highp vec4 fragColor;
void main()
{
#if defined(SHADOWS_CUBE)
    fragColor = vec4(length(worldPosition - _LightPositionRange.xyz) * _LightPositionRange.w);
#else
    fragColor = vec4(0.0);
#endif
}
#endif
" }
        }
    }
}
Fallback Off
}
