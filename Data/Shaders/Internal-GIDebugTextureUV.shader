// A GI debug texture as the debug view shows it: RGBM-decoded by _Decode_HDR.x when it is
// positive, and put into gamma space when _ConvertToLinearSpace is set.
Shader "Hidden/GIDebug/TextureUV" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Decode_HDR ("Decode", Vector) = (-1, 1, 0, 0)
    _ConvertToLinearSpace ("Convert", Float) = 0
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
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
uniform highp vec4 orvex_DynamicLightmapST;
uniform highp float _StaticUV1;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec4 st = _StaticUV1 > 0.0 ? orvex_LightmapST : orvex_DynamicLightmapST;
    uv = _glesMultiTexCoord0.xy * st.xy + st.zw;
}
#endif
#ifdef FRAGMENT
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
varying highp vec2 uv;
void main()
{
    highp vec4 c = texture2D(_MainTex, uv);
    highp vec3 rgb = _Decode_HDR.x > 0.0 ? c.rgb * (c.a * _Decode_HDR.x) : c.rgb;
    if (_ConvertToLinearSpace > 0.0)
        rgb = pow(max(rgb, vec3(0.0)), vec3(1.0 / 2.2));
    gl_FragColor = vec4(rgb, 1.0);
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
uniform highp vec4 orvex_DynamicLightmapST;
uniform highp float _StaticUV1;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec4 st = _StaticUV1 > 0.0 ? orvex_LightmapST : orvex_DynamicLightmapST;
    uv = in_TEXCOORD0 * st.xy + st.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    highp vec4 c = texture(_MainTex, uv);
    highp vec3 rgb = _Decode_HDR.x > 0.0 ? c.rgb * (c.a * _Decode_HDR.x) : c.rgb;
    if (_ConvertToLinearSpace > 0.0)
        rgb = pow(max(rgb, vec3(0.0)), vec3(1.0 / 2.2));
    fragColor = vec4(rgb, 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
uniform highp vec4 orvex_DynamicLightmapST;
uniform highp float _StaticUV1;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec4 st = _StaticUV1 > 0.0 ? orvex_LightmapST : orvex_DynamicLightmapST;
    uv = _glesMultiTexCoord0.xy * st.xy + st.zw;
}
#endif
#ifdef FRAGMENT
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
varying highp vec2 uv;
void main()
{
    highp vec4 c = texture2D(_MainTex, uv);
    highp vec3 rgb = _Decode_HDR.x > 0.0 ? c.rgb * (c.a * _Decode_HDR.x) : c.rgb;
    if (_ConvertToLinearSpace > 0.0)
        rgb = pow(max(rgb, vec3(0.0)), vec3(1.0 / 2.2));
    gl_FragColor = vec4(rgb, 1.0);
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
uniform highp vec4 orvex_DynamicLightmapST;
uniform highp float _StaticUV1;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec4 st = _StaticUV1 > 0.0 ? orvex_LightmapST : orvex_DynamicLightmapST;
    uv = in_TEXCOORD0 * st.xy + st.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    highp vec4 c = texture(_MainTex, uv);
    highp vec3 rgb = _Decode_HDR.x > 0.0 ? c.rgb * (c.a * _Decode_HDR.x) : c.rgb;
    if (_ConvertToLinearSpace > 0.0)
        rgb = pow(max(rgb, vec3(0.0)), vec3(1.0 / 2.2));
    fragColor = vec4(rgb, 1.0);
}
#endif
" }
        }
    }
}
Fallback Off
}
