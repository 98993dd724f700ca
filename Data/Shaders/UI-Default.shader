// The component UI's graphics: texture times vertex colour times tint, masked through the stencil
// properties; the ORVEX_UI_ALPHACLIP variant drops what is fully transparent.
Shader "UI/Default" {
Properties {
    [PerRendererData] _MainTex ("Sprite Texture", 2D) = "white" {}
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _StencilComp ("Stencil Comparison", Float) = 8
    _Stencil ("Stencil ID", Float) = 0
    _StencilOp ("Stencil Operation", Float) = 0
    _StencilWriteMask ("Stencil Write Mask", Float) = 255
    _StencilReadMask ("Stencil Read Mask", Float) = 255
    _ColorMask ("Color Mask", Float) = 15
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Stencil {
        Ref [_Stencil]
        Comp [_StencilComp]
        Pass [_StencilOp]
        ReadMask [_StencilReadMask]
        WriteMask [_StencilWriteMask]
    }
    Cull Off
    Lighting Off
    ZWrite Off
    Blend SrcAlpha OneMinusSrcAlpha
    ColorMask [_ColorMask]
    Pass {
        Program "vp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    lowp vec4 result = texture2D(_MainTex, uv) * color;
#ifdef ORVEX_UI_ALPHACLIP
    if (result.a < 0.001)
        discard;
#endif
    gl_FragColor = result;
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
out lowp vec4 color;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in lowp vec4 color;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 result = texture(_MainTex, uv) * color;
#ifdef ORVEX_UI_ALPHACLIP
    if (result.a < 0.001)
        discard;
#endif
    fragColor = result;
}
#endif
" }
            SubProgram "gles" { Keywords { "ORVEX_UI_ALPHACLIP" } "#define ORVEX_UI_ALPHACLIP 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    lowp vec4 result = texture2D(_MainTex, uv) * color;
#ifdef ORVEX_UI_ALPHACLIP
    if (result.a < 0.001)
        discard;
#endif
    gl_FragColor = result;
}
#endif
" }
            SubProgram "gles3" { Keywords { "ORVEX_UI_ALPHACLIP" } "#version 300 es
#define ORVEX_UI_ALPHACLIP 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
out lowp vec4 color;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in lowp vec4 color;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 result = texture(_MainTex, uv) * color;
#ifdef ORVEX_UI_ALPHACLIP
    if (result.a < 0.001)
        discard;
#endif
    fragColor = result;
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    lowp vec4 result = texture2D(_MainTex, uv) * color;
#ifdef ORVEX_UI_ALPHACLIP
    if (result.a < 0.001)
        discard;
#endif
    gl_FragColor = result;
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
out lowp vec4 color;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in lowp vec4 color;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 result = texture(_MainTex, uv) * color;
#ifdef ORVEX_UI_ALPHACLIP
    if (result.a < 0.001)
        discard;
#endif
    fragColor = result;
}
#endif
" }
            SubProgram "gles" { Keywords { "ORVEX_UI_ALPHACLIP" } "#define ORVEX_UI_ALPHACLIP 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    lowp vec4 result = texture2D(_MainTex, uv) * color;
#ifdef ORVEX_UI_ALPHACLIP
    if (result.a < 0.001)
        discard;
#endif
    gl_FragColor = result;
}
#endif
" }
            SubProgram "gles3" { Keywords { "ORVEX_UI_ALPHACLIP" } "#version 300 es
#define ORVEX_UI_ALPHACLIP 1
#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
out lowp vec4 color;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in lowp vec4 color;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 result = texture(_MainTex, uv) * color;
#ifdef ORVEX_UI_ALPHACLIP
    if (result.a < 0.001)
        discard;
#endif
    fragColor = result;
}
#endif
" }
        }
    }
}
Fallback Off
}
