// GUI text clipped to the GUI's clip rect: the vertex colour (the text's colours) with the glyph texture's
// alpha, times the tint, its alpha times the clip texture's.
// The clip texture is the global one: a material property of that name would hide it behind its default.
Shader "Hidden/Internal-GUITextureClipText" {
Properties {
    _MainTex ("Font Texture", 2D) = "white" {}
    _Color ("Text Color", Color) = (1, 1, 1, 1)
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
uniform lowp vec4 _Color;
varying lowp vec4 color;
varying highp vec2 uv;
varying highp vec2 clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    clipUV = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * _glesVertex)).xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
varying lowp vec4 color;
varying highp vec2 uv;
varying highp vec2 clipUV;
void main()
{
    gl_FragColor = vec4(color.rgb, color.a * texture2D(_MainTex, uv).a * texture2D(_GUIClipTexture, clipUV).a);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
uniform lowp vec4 _Color;
out lowp vec4 color;
out highp vec2 uv;
out highp vec2 clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0 * _Color;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    clipUV = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * in_POSITION0)).xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
in lowp vec4 color;
in highp vec2 uv;
in highp vec2 clipUV;
out lowp vec4 fragColor;
void main()
{
    fragColor = vec4(color.rgb, color.a * texture(_MainTex, uv).a * texture(_GUIClipTexture, clipUV).a);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
uniform lowp vec4 _Color;
varying lowp vec4 color;
varying highp vec2 uv;
varying highp vec2 clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    clipUV = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * _glesVertex)).xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
varying lowp vec4 color;
varying highp vec2 uv;
varying highp vec2 clipUV;
void main()
{
    gl_FragColor = vec4(color.rgb, color.a * texture2D(_MainTex, uv).a * texture2D(_GUIClipTexture, clipUV).a);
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
uniform lowp vec4 _Color;
out lowp vec4 color;
out highp vec2 uv;
out highp vec2 clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0 * _Color;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    clipUV = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * in_POSITION0)).xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
in lowp vec4 color;
in highp vec2 uv;
in highp vec2 clipUV;
out lowp vec4 fragColor;
void main()
{
    fragColor = vec4(color.rgb, color.a * texture(_MainTex, uv).a * texture(_GUIClipTexture, clipUV).a);
}
#endif
" }
        }
    }
}
Fallback Off
}
