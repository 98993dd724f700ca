// The deferred shading path's reflections. Pass 0 draws one probe (or the default reflection)
// into the reflections texture: the probe's cube map seen along the view ray reflected about the
// G-buffer normal, weighted by the specular colour of target 1, inside the probe's box. Pass 1 adds
// the reflections into the lighting target (2^-reflection multiplied in for a low-range camera).
Shader "Hidden/Internal-DeferredReflections" {
Properties {
    _SrcBlend ("", Float) = 1
    _DstBlend ("", Float) = 0
}
SubShader {
    Pass {
        ZWrite Off
        ZTest LEqual
        Blend [_SrcBlend] [_DstBlend]
        Program "vp" {
            SubProgram "gles3" { "#version 300 es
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
uniform lowp sampler2D _CameraGBufferTexture1;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform lowp samplerCube orvex_SpecCube0;
uniform highp vec4 orvex_SpecCube0_HDR;
uniform highp vec4 orvex_SpecCube0_BoxMin;
uniform highp vec4 orvex_SpecCube0_BoxMax;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _WorldSpaceCameraPos;
in highp vec3 ray;
out lowp vec4 fragColor;
void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture1, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    if (any(lessThan(worldPos, orvex_SpecCube0_BoxMin.xyz)) || any(greaterThan(worldPos, orvex_SpecCube0_BoxMax.xyz)))
        discard;
    vec3 specular = texture(_CameraGBufferTexture1, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 reflected = reflect(normalize(worldPos - _WorldSpaceCameraPos.xyz), normal);
    vec3 probe = texture(orvex_SpecCube0, reflected).rgb * orvex_SpecCube0_HDR.x;
    fragColor = vec4(specular * probe, 1.0);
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
uniform lowp sampler2D _CameraGBufferTexture1;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform lowp samplerCube orvex_SpecCube0;
uniform highp vec4 orvex_SpecCube0_HDR;
uniform highp vec4 orvex_SpecCube0_BoxMin;
uniform highp vec4 orvex_SpecCube0_BoxMax;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _WorldSpaceCameraPos;
in highp vec3 ray;
out lowp vec4 fragColor;
void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture1, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 worldPos = (_CameraToWorld * vec4(ray * (eyeDepth / ray.z), 1.0)).xyz;
    if (any(lessThan(worldPos, orvex_SpecCube0_BoxMin.xyz)) || any(greaterThan(worldPos, orvex_SpecCube0_BoxMax.xyz)))
        discard;
    vec3 specular = texture(_CameraGBufferTexture1, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 reflected = reflect(normalize(worldPos - _WorldSpaceCameraPos.xyz), normal);
    vec3 probe = texture(orvex_SpecCube0, reflected).rgb * orvex_SpecCube0_HDR.x;
    fragColor = vec4(specular * probe, 1.0);
}
#endif
" }
        }
    }
    Pass {
        ZTest Always
        ZWrite Off
        Cull Off
        Blend [_SrcBlend] [_DstBlend]
        Stencil {
            Ref 128
            ReadMask 128
            Comp Equal
            Pass Keep
        }
        Program "vp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform mediump sampler2D _CameraReflectionsTexture;
uniform highp float _DstBlend;
out lowp vec4 fragColor;
void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraReflectionsTexture, 0));
    vec3 reflection = texture(_CameraReflectionsTexture, uv).rgb;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-reflection.
    fragColor = vec4(_DstBlend > 0.5 ? reflection : exp2(-reflection), 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform mediump sampler2D _CameraReflectionsTexture;
uniform highp float _DstBlend;
out lowp vec4 fragColor;
void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraReflectionsTexture, 0));
    vec3 reflection = texture(_CameraReflectionsTexture, uv).rgb;
    // Added into an HDR target (One One); multiplied into the low-range one as 2^-reflection.
    fragColor = vec4(_DstBlend > 0.5 ? reflection : exp2(-reflection), 1.0);
}
#endif
" }
        }
    }
}
Fallback Off
}
