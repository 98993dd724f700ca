// A surface of one colour as GI sees it: its Meta pass draws the colour (albedo) or the emission
// colour into the system's lightmap layout, placed by the second texture coordinates and the
// renderer's lightmap scale and offset.
Shader "GI/Meta Diffuse" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _EmissionColor ("Emission", Color) = (0, 0, 0, 1)
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Name "META"
        Tags { "LightMode" = "Meta" }
        Cull Off
        Program "vp" {
            SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
uniform highp vec4 orvex_DynamicLightmapST;
uniform highp vec4 orvex_MetaVertexControl;
void main()
{
    highp vec2 uv1 = _glesMultiTexCoord1.xy;
    highp vec2 uv = orvex_MetaVertexControl.x > 0.0 ? uv1 * orvex_LightmapST.xy + orvex_LightmapST.zw
                                                    : uv1 * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _EmissionColor;
uniform highp vec4 orvex_MetaFragmentControl;
uniform highp float orvex_OneOverOutputBoost;
uniform highp float orvex_MaxOutputValue;
void main()
{
    highp vec4 result = vec4(0.0, 0.0, 0.0, 1.0);
    if (orvex_MetaFragmentControl.x > 0.0)
    {
        highp vec3 albedo = pow(clamp(_Color.rgb, 0.0, 1.0), vec3(clamp(orvex_OneOverOutputBoost, 0.0, 1.0)));
        result = vec4(clamp(albedo, vec3(0.0), vec3(orvex_MaxOutputValue)), 1.0);
    }
    if (orvex_MetaFragmentControl.y > 0.0)
        result = vec4(clamp(_EmissionColor.rgb, 0.0, 1.0), 1.0);
    gl_FragColor = result;
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
uniform highp vec4 orvex_DynamicLightmapST;
uniform highp vec4 orvex_MetaVertexControl;
void main()
{
    highp vec2 uv = orvex_MetaVertexControl.x > 0.0 ? in_TEXCOORD1 * orvex_LightmapST.xy + orvex_LightmapST.zw
                                                    : in_TEXCOORD1 * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _EmissionColor;
uniform highp vec4 orvex_MetaFragmentControl;
uniform highp float orvex_OneOverOutputBoost;
uniform highp float orvex_MaxOutputValue;
out highp vec4 fragColor;
void main()
{
    highp vec4 result = vec4(0.0, 0.0, 0.0, 1.0);
    if (orvex_MetaFragmentControl.x > 0.0)
    {
        highp vec3 albedo = pow(clamp(_Color.rgb, 0.0, 1.0), vec3(clamp(orvex_OneOverOutputBoost, 0.0, 1.0)));
        result = vec4(clamp(albedo, vec3(0.0), vec3(orvex_MaxOutputValue)), 1.0);
    }
    if (orvex_MetaFragmentControl.y > 0.0)
        result = vec4(clamp(_EmissionColor.rgb, 0.0, 1.0), 1.0);
    fragColor = result;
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
uniform highp vec4 orvex_MetaVertexControl;
void main()
{
    highp vec2 uv1 = _glesMultiTexCoord1.xy;
    highp vec2 uv = orvex_MetaVertexControl.x > 0.0 ? uv1 * orvex_LightmapST.xy + orvex_LightmapST.zw
                                                    : uv1 * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform lowp vec4 _Color;
uniform highp vec4 _EmissionColor;
uniform highp vec4 orvex_MetaFragmentControl;
uniform highp float orvex_OneOverOutputBoost;
uniform highp float orvex_MaxOutputValue;
void main()
{
    highp vec4 result = vec4(0.0, 0.0, 0.0, 1.0);
    if (orvex_MetaFragmentControl.x > 0.0)
    {
        highp vec3 albedo = pow(clamp(_Color.rgb, 0.0, 1.0), vec3(clamp(orvex_OneOverOutputBoost, 0.0, 1.0)));
        result = vec4(clamp(albedo, vec3(0.0), vec3(orvex_MaxOutputValue)), 1.0);
    }
    if (orvex_MetaFragmentControl.y > 0.0)
        result = vec4(clamp(_EmissionColor.rgb, 0.0, 1.0), 1.0);
    gl_FragColor = result;
}
#endif
" }
            SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
uniform highp vec4 orvex_DynamicLightmapST;
uniform highp vec4 orvex_MetaVertexControl;
void main()
{
    highp vec2 uv = orvex_MetaVertexControl.x > 0.0 ? in_TEXCOORD1 * orvex_LightmapST.xy + orvex_LightmapST.zw
                                                    : in_TEXCOORD1 * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _EmissionColor;
uniform highp vec4 orvex_MetaFragmentControl;
uniform highp float orvex_OneOverOutputBoost;
uniform highp float orvex_MaxOutputValue;
out highp vec4 fragColor;
void main()
{
    highp vec4 result = vec4(0.0, 0.0, 0.0, 1.0);
    if (orvex_MetaFragmentControl.x > 0.0)
    {
        highp vec3 albedo = pow(clamp(_Color.rgb, 0.0, 1.0), vec3(clamp(orvex_OneOverOutputBoost, 0.0, 1.0)));
        result = vec4(clamp(albedo, vec3(0.0), vec3(orvex_MaxOutputValue)), 1.0);
    }
    if (orvex_MetaFragmentControl.y > 0.0)
        result = vec4(clamp(_EmissionColor.rgb, 0.0, 1.0), 1.0);
    fragColor = result;
}
#endif
" }
        }
    }
}
Fallback Off
}
