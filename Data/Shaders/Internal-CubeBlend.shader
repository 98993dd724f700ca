// Blends level _Level of two cubemaps, _value of the way from _TexA to _TexB, into the face being
// drawn.
Shader "Hidden/CubeBlend" {
SubShader {
    Tags { "RenderType" = "Opaque" }
    Lighting Off
    Cull Off
    ZTest Always
    ZWrite Off
    Pass {
        Program "vp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 direction;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    direction = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform highp float _Level;
uniform highp float _value;
in highp vec3 direction;
out highp vec4 fragColor;
void main()
{
    fragColor = mix(textureLod(_TexA, direction, _Level), textureLod(_TexB, direction, _Level), _value);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 direction;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    direction = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform highp float _Level;
uniform highp float _value;
in highp vec3 direction;
out highp vec4 fragColor;
void main()
{
    fragColor = mix(textureLod(_TexA, direction, _Level), textureLod(_TexB, direction, _Level), _value);
}
#endif
" }
        }
    }
}
Fallback Off
}
