// Copies level _Level of a cubemap (a fractional level blends two) into the face being drawn, whose
// texture coordinates are its corner directions.
Shader "Hidden/CubeCopy" {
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
uniform highp samplerCube _MainTex;
uniform highp float _Level;
in highp vec3 direction;
out highp vec4 fragColor;
void main()
{
    fragColor = textureLod(_MainTex, direction, _Level);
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
uniform highp samplerCube _MainTex;
uniform highp float _Level;
in highp vec3 direction;
out highp vec4 fragColor;
void main()
{
    fragColor = textureLod(_MainTex, direction, _Level);
}
#endif
" }
        }
    }
}
Fallback Off
}
