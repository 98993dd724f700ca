// One step of the blur chain: level _Level of the cube, read around the face direction over a
// square of _Radius texels of the level drawn (_Texel wide, widened by _Scale) on each side, with
// tent weights, into the face of the next level.
Shader "Hidden/CubeBlur" {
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
uniform highp float _Texel;
uniform highp float _Level;
uniform highp float _Scale;
uniform highp float _Radius;
in highp vec3 direction;
out highp vec4 fragColor;
void main()
{
    highp vec3 d = direction / max(max(abs(direction.x), abs(direction.y)), abs(direction.z));
    // Two axes across the face: the face spans 2 in direction space, so one texel is 2 * _Texel.
    highp vec3 a = abs(d);
    highp vec3 u = a.x >= 1.0 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    highp vec3 v = a.y >= 1.0 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);
    highp float stepSize = 2.0 * _Texel * _Scale;
    highp vec4 sum = vec4(0.0);
    highp float weights = 0.0;
    for (int i = -3; i <= 3; ++i)
    {
        for (int j = -3; j <= 3; ++j)
        {
            highp float fi = float(i);
            highp float fj = float(j);
            highp float w = max(_Radius + 1.0 - abs(fi), 0.0) * max(_Radius + 1.0 - abs(fj), 0.0);
            sum += w * textureLod(_MainTex, d + (fi * u + fj * v) * stepSize, _Level);
            weights += w;
        }
    }
    fragColor = sum / weights;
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
uniform highp float _Texel;
uniform highp float _Level;
uniform highp float _Scale;
uniform highp float _Radius;
in highp vec3 direction;
out highp vec4 fragColor;
void main()
{
    highp vec3 d = direction / max(max(abs(direction.x), abs(direction.y)), abs(direction.z));
    // Two axes across the face: the face spans 2 in direction space, so one texel is 2 * _Texel.
    highp vec3 a = abs(d);
    highp vec3 u = a.x >= 1.0 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    highp vec3 v = a.y >= 1.0 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);
    highp float stepSize = 2.0 * _Texel * _Scale;
    highp vec4 sum = vec4(0.0);
    highp float weights = 0.0;
    for (int i = -3; i <= 3; ++i)
    {
        for (int j = -3; j <= 3; ++j)
        {
            highp float fi = float(i);
            highp float fj = float(j);
            highp float w = max(_Radius + 1.0 - abs(fi), 0.0) * max(_Radius + 1.0 - abs(fj), 0.0);
            sum += w * textureLod(_MainTex, d + (fi * u + fj * v) * stepSize, _Level);
            weights += w;
        }
    }
    fragColor = sum / weights;
}
#endif
" }
        }
    }
}
Fallback Off
}
