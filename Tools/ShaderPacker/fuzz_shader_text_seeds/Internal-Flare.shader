// Lens flares: the vertex colour times the flare texture ("_FlareTexture"), added to what is behind.
Shader "Hidden/Internal-Flare" {
SubShader {
    Tags { "RenderType" = "Overlay" }
    Lighting Off
    Cull Off
    ZWrite Off
    Blend One One
    Pass {
        Program "vp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _FlareTexture;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_FragColor = color * texture2D(_FlareTexture, uv);
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 color;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _FlareTexture;
in lowp vec4 color;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    fragColor = color * texture(_FlareTexture, uv);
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
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _FlareTexture;
varying lowp vec4 color;
varying highp vec2 uv;
void main()
{
    gl_FragColor = color * texture2D(_FlareTexture, uv);
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 color;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _FlareTexture;
in lowp vec4 color;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    fragColor = color * texture(_FlareTexture, uv);
}
#endif
" }
        }
    }
}
Fallback Off
}
