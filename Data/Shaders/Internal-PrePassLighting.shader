// The deferred lighting path's lights: each light is added into the light buffer from the
// normals the objects' base passes wrote and the depth texture; the objects' final passes then read
// the buffer. Pass 0 (low dynamic range) goes in multiplied as 2^-light into a buffer cleared to
// white; pass 1 (HDR) adds the light into a buffer cleared to black.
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(exp2(-light), 1.0);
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
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w);
    vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * attenuation;
    fragColor = vec4(light, 1.0);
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
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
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
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 offset = _LightPos.xyz - worldPos;
    vec3 toLight = normalize(offset);
    vec4 projected = _LightMatrix0 * vec4(worldPos, 1.0);
    float cone = projected.w < 0.0 ? Cone(length(projected.xy / projected.w - 0.5) * 2.0) : 0.0;
    float attenuation = Falloff(dot(offset, offset) * _LightPos.w) * cone;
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
