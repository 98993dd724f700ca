// The component UI's graphics: texture (plus the sample offset of alpha-only textures) times vertex
// colour times tint, masked through the stencil properties and cut to the canvas-space clip
// rectangle when clipping is on; the depth test follows the canvas kind ("orvex_GUIZTestMode"). The
// ORVEX_UI_ALPHACLIP variant drops what is fully transparent.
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
    ZTest [orvex_GUIZTestMode]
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
varying highp vec2 canvasPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
    canvasPosition = _glesVertex.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
varying lowp vec4 color;
varying highp vec2 uv;
varying highp vec2 canvasPosition;
void main()
{
    lowp vec4 result = (texture2D(_MainTex, uv) + _TextureSampleAdd) * color;
    if (_UseClipRect > 0.5)
    {
        highp vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        result.a *= inside.x * inside.y;
    }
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
out highp vec2 canvasPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
    canvasPosition = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
in lowp vec4 color;
in highp vec2 uv;
in highp vec2 canvasPosition;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 result = (texture(_MainTex, uv) + _TextureSampleAdd) * color;
    if (_UseClipRect > 0.5)
    {
        highp vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        result.a *= inside.x * inside.y;
    }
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
varying highp vec2 canvasPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
    canvasPosition = _glesVertex.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
varying lowp vec4 color;
varying highp vec2 uv;
varying highp vec2 canvasPosition;
void main()
{
    lowp vec4 result = (texture2D(_MainTex, uv) + _TextureSampleAdd) * color;
    if (_UseClipRect > 0.5)
    {
        highp vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        result.a *= inside.x * inside.y;
    }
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
out highp vec2 canvasPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
    canvasPosition = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
in lowp vec4 color;
in highp vec2 uv;
in highp vec2 canvasPosition;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 result = (texture(_MainTex, uv) + _TextureSampleAdd) * color;
    if (_UseClipRect > 0.5)
    {
        highp vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        result.a *= inside.x * inside.y;
    }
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
varying highp vec2 canvasPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
    canvasPosition = _glesVertex.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
varying lowp vec4 color;
varying highp vec2 uv;
varying highp vec2 canvasPosition;
void main()
{
    lowp vec4 result = (texture2D(_MainTex, uv) + _TextureSampleAdd) * color;
    if (_UseClipRect > 0.5)
    {
        highp vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        result.a *= inside.x * inside.y;
    }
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
out highp vec2 canvasPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
    canvasPosition = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
in lowp vec4 color;
in highp vec2 uv;
in highp vec2 canvasPosition;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 result = (texture(_MainTex, uv) + _TextureSampleAdd) * color;
    if (_UseClipRect > 0.5)
    {
        highp vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        result.a *= inside.x * inside.y;
    }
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
varying highp vec2 canvasPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
    canvasPosition = _glesVertex.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
varying lowp vec4 color;
varying highp vec2 uv;
varying highp vec2 canvasPosition;
void main()
{
    lowp vec4 result = (texture2D(_MainTex, uv) + _TextureSampleAdd) * color;
    if (_UseClipRect > 0.5)
    {
        highp vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        result.a *= inside.x * inside.y;
    }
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
out highp vec2 canvasPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
    canvasPosition = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
in lowp vec4 color;
in highp vec2 uv;
in highp vec2 canvasPosition;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 result = (texture(_MainTex, uv) + _TextureSampleAdd) * color;
    if (_UseClipRect > 0.5)
    {
        highp vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        result.a *= inside.x * inside.y;
    }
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
