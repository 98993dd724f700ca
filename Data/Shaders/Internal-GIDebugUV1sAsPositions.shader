// A renderer's lightmap UV layout drawn in one colour: its second texture coordinates, scaled
// and offset by the renderer's lightmap scale-offset, as positions in the unit square.
Shader "Hidden/GIDebug/UV1sAsPositions" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _StaticUV1 ("Static UV1", Float) = 0
}
SubShader {
    Cull Off
    ZWrite Off
    ZTest Always
    Blend SrcAlpha OneMinusSrcAlpha
    Pass {
        Program "vp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
uniform highp vec4 orvex_DynamicLightmapST;
uniform highp float _StaticUV1;
void main()
{
    highp vec4 st = _StaticUV1 > 0.0 ? orvex_LightmapST : orvex_DynamicLightmapST;
    gl_Position = glstate_matrix_mvp * vec4(_glesMultiTexCoord1.xy * st.xy + st.zw, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
void main()
{
    gl_FragColor = _Color;
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
uniform highp vec4 orvex_DynamicLightmapST;
uniform highp float _StaticUV1;
void main()
{
    highp vec4 st = _StaticUV1 > 0.0 ? orvex_LightmapST : orvex_DynamicLightmapST;
    gl_Position = glstate_matrix_mvp * vec4(in_TEXCOORD1 * st.xy + st.zw, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main()
{
    fragColor = _Color;
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
uniform highp vec4 orvex_DynamicLightmapST;
uniform highp float _StaticUV1;
void main()
{
    highp vec4 st = _StaticUV1 > 0.0 ? orvex_LightmapST : orvex_DynamicLightmapST;
    gl_Position = glstate_matrix_mvp * vec4(_glesMultiTexCoord1.xy * st.xy + st.zw, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
void main()
{
    gl_FragColor = _Color;
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
uniform highp vec4 orvex_DynamicLightmapST;
uniform highp float _StaticUV1;
void main()
{
    highp vec4 st = _StaticUV1 > 0.0 ? orvex_LightmapST : orvex_DynamicLightmapST;
    gl_Position = glstate_matrix_mvp * vec4(in_TEXCOORD1 * st.xy + st.zw, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main()
{
    fragColor = _Color;
}
#endif
" }
        }
    }
}
Fallback Off
}
