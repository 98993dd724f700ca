// The deferred shading path's lights and its final pass. Pass 0 adds one light into the lighting
// target from the G-buffer (albedo in target 0, normals in target 2) and the depth texture: the
// view ray comes from the quad's normals or from the volume's own vertices, and the light goes in
// multiplied as 2^-light (blend DstColor Zero), so the lighting target holds 2^-(sum of lights).
// A directional, spot or point light whose map stands in the camera's shadow cache reads it at the
// pixel's world position (its shadow keywords pick the variant; a point light's cube map holds
// distances to the light; a directional light's screen-space shadows are read at the pixel).
// Pass 1 turns that target into the lit image wherever a G-buffer object covers the pixel.
Shader "Hidden/Internal-DeferredShading" {
Properties {
    _LightTexture0 ("", any) = "" {}
    _LightTextureB0 ("", 2D) = "" {}
    _ShadowMapTexture ("", any) = "" {}
    _SrcBlend ("", Float) = 1
    _DstBlend ("", Float) = 1
}
SubShader {
    Pass {
        ZWrite Off
        Blend [_SrcBlend] [_DstBlend]
        Program "vp" {
            SubProgram "gles3" { Keywords { "DIRECTIONAL" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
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

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" "SHADOWS_CUBE" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp samplerCube _ShadowMapTexture;
in highp vec3 ray;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
// The cube map holds the distance to the light over its range, nearest caster first.
float Shadow(vec3 worldPos)
{
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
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
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone * Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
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
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone * Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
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
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone * Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3" { Keywords { "DIRECTIONAL" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_SCREEN)
    // The collected shadows of this pixel.
    return texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
#elif defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    return max(texture(_ShadowMapTexture, shadowCoord.xyz), _LightShadowData.x);
#elif defined(SHADOWS_DEPTH)
    vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    float depth = texture(_ShadowMapTexture, shadowCoord.xy).r;
    return max(shadowCoord.z <= depth ? 1.0 : 0.0, _LightShadowData.x);
#else
    return 1.0;
#endif
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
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

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "POINT" "SHADOWS_CUBE" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp samplerCube _ShadowMapTexture;
in highp vec3 ray;
out lowp vec4 fragColor;
float Falloff(float x)
{
    float a = clamp(1.0 - x, 0.0, 1.0);
    return a * a;
}
// The cube map holds the distance to the light over its range, nearest caster first.
float Shadow(vec3 worldPos)
{
    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
    float stored = texture(_ShadowMapTexture, fromLight).r;
    return max(length(fromLight) * _LightPositionRange.w * 0.97 <= stored ? 1.0 : 0.0, _LightShadowData.x);
}
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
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
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone * Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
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
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone * Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE)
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
float Shadow(vec3 worldPos)
{
#if defined(SHADOWS_NATIVE)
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
float Cone(float r)
{
    return clamp((1.0 - r) * 4.0, 0.0, 1.0);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone * Shadow(worldPos);
    vec3 light = _LightColor.rgb * albedo * max(0.0, dot(normal, toLight)) * attenuation;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-light.
    fragColor = vec4(_DstBlend > 0.5 ? light : exp2(-light), 1.0);
}
#endif
" }
        }
    }
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Stencil {
            Ref [_StencilNonBackground]
            ReadMask [_StencilNonBackground]
            Comp Equal
            Pass Keep
        }
        Program "vp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform mediump sampler2D _LightBuffer;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    fragColor = vec4(-log2(max(texture(_LightBuffer, uv).rgb, vec3(1.0 / 1024.0))), 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform mediump sampler2D _LightBuffer;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    fragColor = vec4(-log2(max(texture(_LightBuffer, uv).rgb, vec3(1.0 / 1024.0))), 1.0);
}
#endif
" }
        }
    }
}
Fallback Off
}
