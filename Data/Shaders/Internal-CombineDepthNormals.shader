// The deferred paths' depth-normals texture: the view-space normal of the G-buffer (or the normals
// pass) in xy, encoded stereographically, and the linear 0..1 depth of the depth texture in zw, as
// two 8-bit halves.
Shader "Hidden/Internal-CombineDepthNormals" {
SubShader {
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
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
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _WorldToCamera;
out lowp vec4 fragColor;
void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float depth01 = clamp(1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y), 0.0, 1.0);
    vec3 world = texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0;
    vec3 view = normalize(mat3(_WorldToCamera) * world);
    vec2 normal = view.xy / (view.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 halves = fract(vec2(1.0, 255.0) * min(depth01, 0.99999));
    halves.x -= halves.y / 255.0;
    fragColor = depth >= 1.0 ? vec4(0.5, 0.5, 1.0, 1.0) : vec4(normal, halves);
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
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _WorldToCamera;
out lowp vec4 fragColor;
void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));
    float depth = texture(_CameraDepthTexture, uv).r;
    float depth01 = clamp(1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y), 0.0, 1.0);
    vec3 world = texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0;
    vec3 view = normalize(mat3(_WorldToCamera) * world);
    vec2 normal = view.xy / (view.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 halves = fract(vec2(1.0, 255.0) * min(depth01, 0.99999));
    halves.x -= halves.y / 255.0;
    fragColor = depth >= 1.0 ? vec4(0.5, 0.5, 1.0, 1.0) : vec4(normal, halves);
}
#endif
" }
        }
    }
}
Fallback Off
}
