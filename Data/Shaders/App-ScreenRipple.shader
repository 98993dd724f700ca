// The screen ripple effect: the camera's image drawn with ripples spreading from up to three
// droplets. Each droplet is (x scaled by the aspect, y, age in seconds); the waveform over the
// ripple's radius is the alpha of _GradTex. The slope of the summed waves shifts the image
// (refraction) and mixes in the reflection colour.
Shader "App/ScreenRipple" {
Properties {
    _MainTex ("Screen", 2D) = "white" {}
    _GradTex ("Waveform", 2D) = "gray" {}
    _Reflection ("Reflection colour", Color) = (0, 0, 1, 1)
    _Params1 ("Aspect and wave time per unit", Vector) = (1, 1, 2.5, 0)
    _Params2 ("Inverse aspect and strengths", Vector) = (1, 1, 0.5, 0.1)
}
SubShader {
    Pass {
        ZTest Always
        ZWrite Off
        Cull Off
        Program "vp" { SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GradTex;
uniform highp vec4 _Drop1;
uniform highp vec4 _Drop2;
uniform highp vec4 _Drop3;
uniform lowp vec4 _Reflection;
uniform highp vec4 _Params1;
uniform highp vec4 _Params2;
varying highp vec2 uv;
// The height of one droplet's wave at a point: the waveform at the distance the wave has
// travelled past the point, from -1 to 1 (0 before the wave arrives and after it has passed).
float Wave(vec2 position, vec4 drop)
{
    float t = clamp(drop.z - length(position - drop.xy) * _Params1.z, 0.0, 1.0);
    return (texture2D(_GradTex, vec2(t, 0.0)).a - 0.5) * 2.0;
}
float Height(vec2 position)
{
    return Wave(position, _Drop1) + Wave(position, _Drop2) + Wave(position, _Drop3);
}
void main()
{
    vec2 position = uv * _Params1.xy;
    float height = Height(position);
    vec2 slope = vec2(Height(position + vec2(0.01, 0.0)) - height, Height(position + vec2(0.0, 0.01)) - height);
    lowp vec4 colour = texture2D(_MainTex, uv + slope * _Params2.xy * _Params2.z);
    float shine = clamp(length(slope) * 10.0, 0.0, 1.0) * _Params2.w;
    gl_FragColor = vec4(mix(colour.rgb, _Reflection.rgb, shine), colour.a);
}
#endif
" }
                       SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GradTex;
uniform highp vec4 _Drop1;
uniform highp vec4 _Drop2;
uniform highp vec4 _Drop3;
uniform lowp vec4 _Reflection;
uniform highp vec4 _Params1;
uniform highp vec4 _Params2;
in highp vec2 uv;
out lowp vec4 fragColor;
// The height of one droplet's wave at a point: the waveform at the distance the wave has
// travelled past the point, from -1 to 1 (0 before the wave arrives and after it has passed).
float Wave(vec2 position, vec4 drop)
{
    float t = clamp(drop.z - length(position - drop.xy) * _Params1.z, 0.0, 1.0);
    return (texture(_GradTex, vec2(t, 0.0)).a - 0.5) * 2.0;
}
float Height(vec2 position)
{
    return Wave(position, _Drop1) + Wave(position, _Drop2) + Wave(position, _Drop3);
}
void main()
{
    vec2 position = uv * _Params1.xy;
    float height = Height(position);
    vec2 slope = vec2(Height(position + vec2(0.01, 0.0)) - height, Height(position + vec2(0.0, 0.01)) - height);
    lowp vec4 colour = texture(_MainTex, uv + slope * _Params2.xy * _Params2.z);
    float shine = clamp(length(slope) * 10.0, 0.0, 1.0) * _Params2.w;
    fragColor = vec4(mix(colour.rgb, _Reflection.rgb, shine), colour.a);
}
#endif
" } }
        Program "fp" { SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GradTex;
uniform highp vec4 _Drop1;
uniform highp vec4 _Drop2;
uniform highp vec4 _Drop3;
uniform lowp vec4 _Reflection;
uniform highp vec4 _Params1;
uniform highp vec4 _Params2;
varying highp vec2 uv;
// The height of one droplet's wave at a point: the waveform at the distance the wave has
// travelled past the point, from -1 to 1 (0 before the wave arrives and after it has passed).
float Wave(vec2 position, vec4 drop)
{
    float t = clamp(drop.z - length(position - drop.xy) * _Params1.z, 0.0, 1.0);
    return (texture2D(_GradTex, vec2(t, 0.0)).a - 0.5) * 2.0;
}
float Height(vec2 position)
{
    return Wave(position, _Drop1) + Wave(position, _Drop2) + Wave(position, _Drop3);
}
void main()
{
    vec2 position = uv * _Params1.xy;
    float height = Height(position);
    vec2 slope = vec2(Height(position + vec2(0.01, 0.0)) - height, Height(position + vec2(0.0, 0.01)) - height);
    lowp vec4 colour = texture2D(_MainTex, uv + slope * _Params2.xy * _Params2.z);
    float shine = clamp(length(slope) * 10.0, 0.0, 1.0) * _Params2.w;
    gl_FragColor = vec4(mix(colour.rgb, _Reflection.rgb, shine), colour.a);
}
#endif
" }
                       SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GradTex;
uniform highp vec4 _Drop1;
uniform highp vec4 _Drop2;
uniform highp vec4 _Drop3;
uniform lowp vec4 _Reflection;
uniform highp vec4 _Params1;
uniform highp vec4 _Params2;
in highp vec2 uv;
out lowp vec4 fragColor;
// The height of one droplet's wave at a point: the waveform at the distance the wave has
// travelled past the point, from -1 to 1 (0 before the wave arrives and after it has passed).
float Wave(vec2 position, vec4 drop)
{
    float t = clamp(drop.z - length(position - drop.xy) * _Params1.z, 0.0, 1.0);
    return (texture(_GradTex, vec2(t, 0.0)).a - 0.5) * 2.0;
}
float Height(vec2 position)
{
    return Wave(position, _Drop1) + Wave(position, _Drop2) + Wave(position, _Drop3);
}
void main()
{
    vec2 position = uv * _Params1.xy;
    float height = Height(position);
    vec2 slope = vec2(Height(position + vec2(0.01, 0.0)) - height, Height(position + vec2(0.0, 0.01)) - height);
    lowp vec4 colour = texture(_MainTex, uv + slope * _Params2.xy * _Params2.z);
    float shine = clamp(length(slope) * 10.0, 0.0, 1.0) * _Params2.w;
    fragColor = vec4(mix(colour.rgb, _Reflection.rgb, shine), colour.a);
}
#endif
" } }
    }
}
Fallback Off
}
