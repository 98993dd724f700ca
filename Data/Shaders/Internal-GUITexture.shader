// GUI textures drawn without clipping: the texture times the vertex colour.
Shader "Hidden/Internal-GUITexture" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    Tags { "RenderType" = "Overlay" }
    Lighting Off
    Cull Off
    ZWrite Off
    ZTest Always
    Blend SrcAlpha OneMinusSrcAlpha
    Pass {
        Program "vp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_FragColor = texture2D(_MainTex, uv) * color;
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out lowp vec4 color;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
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
    fragColor = texture(_MainTex, uv) * color;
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
uniform highp vec4 _MainTex_ST;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_FragColor = texture2D(_MainTex, uv) * color;
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out lowp vec4 color;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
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
    fragColor = texture(_MainTex, uv) * color;
}
#endif
" }
        }
    }
}
Fallback Off
}
