// The deferred lighting path's lights: each light is added into the light buffer from the
// normals the objects' base passes wrote and the depth texture; the objects' final passes then read
// the buffer. Pass 0 (low dynamic range) goes in multiplied as 2^-light into a buffer cleared to
// white; pass 1 (HDR) adds the light into a buffer cleared to black. A shadowed light reads its
// shadow as the deferred shading path's light shader does: a directional light its collected
// screen-space shadows at the pixel or its map, a spot light its perspective map, a point light the
// distances to it in its cube map; soft shadows read the map as the hard ones do here (the
// screen-space collection filters them).
Shader "Hidden/Internal-PrePassLighting" {
Properties {
    _LightTexture0 ("", any) = "" {}
    _LightTextureB0 ("", 2D) = "" {}
    _ShadowMapTexture ("", any) = "" {}
}
SubShader {
    Pass {
        ZWrite Off
        Blend DstColor Zero
        Program "vp" {
            SubProgram "gles3" { Keywords { "DIRECTIONAL" } "#version 300 es
#define DIRECTIONAL 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" } "#version 300 es
#define POINT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" } "#version 300 es
#define SPOT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" } "#version 300 es
#define POINT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" } "#version 300 es
#define SPOT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
        }
    }
    Pass {
        ZWrite Off
        Blend One One
        Program "vp" {
            SubProgram "gles3" { Keywords { "DIRECTIONAL" } "#version 300 es
#define DIRECTIONAL 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" } "#version 300 es
#define POINT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" } "#version 300 es
#define SPOT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" } "#version 300 es
#define POINT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" } "#version 300 es
#define SPOT 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 ray;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec3 viewRay = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
    ray = mix(viewRay, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec3 ray;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_CUBE)
    // The cube map holds the distance to the light over its range, nearest caster first.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#elif defined(POINT)
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
#else
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
#endif
    attenuation *= Shadow(worldPos);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
}
#endif
" }
        }
    }
}
Fallback Off
}
