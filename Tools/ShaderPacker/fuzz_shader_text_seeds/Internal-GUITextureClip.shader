// GUI textures clipped to the GUI's clip rect: the texture times the vertex colour, its alpha times the
// clip texture's at the fragment's place in the clip texture matrix (transparent outside the rect). The
// clip texture is the global one: a material property of that name would hide it behind its default.
Shader "Hidden/Internal-GUITextureClip" {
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
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
varying lowp vec4 color;
varying highp vec2 uv;
varying highp vec2 clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor;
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
    lowp vec4 c = texture2D(_MainTex, uv) * color;
    c.a *= texture2D(_GUIClipTexture, clipUV).a;
    gl_FragColor = c;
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
out lowp vec4 color;
out highp vec2 uv;
out highp vec2 clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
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
    lowp vec4 c = texture(_MainTex, uv) * color;
    c.a *= texture(_GUIClipTexture, clipUV).a;
    fragColor = c;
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
varying lowp vec4 color;
varying highp vec2 uv;
varying highp vec2 clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor;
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
    lowp vec4 c = texture2D(_MainTex, uv) * color;
    c.a *= texture2D(_GUIClipTexture, clipUV).a;
    gl_FragColor = c;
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
out lowp vec4 color;
out highp vec2 uv;
out highp vec2 clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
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
    lowp vec4 c = texture(_MainTex, uv) * color;
    c.a *= texture(_GUIClipTexture, clipUV).a;
    fragColor = c;
}
#endif
" }
        }
    }
}
Fallback Off
}
