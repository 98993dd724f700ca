// The map's tiles: the tile texture as it is, faded by the material colour's alpha. Tiles differ
// only in their texture and fade, so the renderer may draw several at once through the
// ORVEX_TEXTURE_BATCH variant (up to eight textures, the slot and the fade per vertex), or the
// ORVEX_TEXTURE_BATCH_2 and _4 variants, which sample no more textures than a batch of two or four
// holds.
Shader "Map/Tile" {
Properties {
    _MainTex ("Tile", 2D) = "white" {}
    _Color ("Tint (alpha fades the tile)", Color) = (1, 1, 1, 1)
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" "TextureBatching" = "True" }
    Pass {
        Cull Off
        ZWrite Off
        Blend SrcAlpha OneMinusSrcAlpha
        Program "vp" { SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
varying highp vec2 uv;
void main()
{
    lowp vec4 texel = texture2D(_MainTex, uv);
    gl_FragColor = vec4(texel.rgb, texel.a * _Color.a);
}
#endif
" }
                       SubProgram "gles" { Keywords { "ORVEX_TEXTURE_BATCH" } "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = _glesColor.a;
    slot = _glesMultiTexCoord1.x;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
uniform lowp sampler2D _MainTex2;
uniform lowp sampler2D _MainTex3;
uniform lowp sampler2D _MainTex4;
uniform lowp sampler2D _MainTex5;
uniform lowp sampler2D _MainTex6;
uniform lowp sampler2D _MainTex7;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    lowp vec4 texel;
    mediump float s = floor(slot + 0.5);
    if (s < 0.5) texel = texture2D(_MainTex, uv);
    else if (s < 1.5) texel = texture2D(_MainTex1, uv);
    else if (s < 2.5) texel = texture2D(_MainTex2, uv);
    else if (s < 3.5) texel = texture2D(_MainTex3, uv);
    else if (s < 4.5) texel = texture2D(_MainTex4, uv);
    else if (s < 5.5) texel = texture2D(_MainTex5, uv);
    else if (s < 6.5) texel = texture2D(_MainTex6, uv);
    else texel = texture2D(_MainTex7, uv);
    gl_FragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" }
                       SubProgram "gles" { Keywords { "ORVEX_TEXTURE_BATCH" "ORVEX_TEXTURE_BATCH_2" } "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = _glesColor.a;
    slot = _glesMultiTexCoord1.x;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    lowp vec4 texel;
    mediump float s = floor(slot + 0.5);
    if (s < 0.5) texel = texture2D(_MainTex, uv);
    else texel = texture2D(_MainTex1, uv);
    gl_FragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" }
                       SubProgram "gles" { Keywords { "ORVEX_TEXTURE_BATCH" "ORVEX_TEXTURE_BATCH_4" } "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = _glesColor.a;
    slot = _glesMultiTexCoord1.x;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
uniform lowp sampler2D _MainTex2;
uniform lowp sampler2D _MainTex3;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    lowp vec4 texel;
    mediump float s = floor(slot + 0.5);
    if (s < 0.5) texel = texture2D(_MainTex, uv);
    else if (s < 1.5) texel = texture2D(_MainTex1, uv);
    else if (s < 2.5) texel = texture2D(_MainTex2, uv);
    else texel = texture2D(_MainTex3, uv);
    gl_FragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" }
                       SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 texel = texture(_MainTex, uv);
    fragColor = vec4(texel.rgb, texel.a * _Color.a);
}
#endif
" }
                       SubProgram "gles3" { Keywords { "ORVEX_TEXTURE_BATCH" } "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
out lowp float alpha;
flat out mediump int slot;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = in_COLOR0.a;
    slot = int(in_TEXCOORD1.x + 0.5);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
uniform lowp sampler2D _MainTex2;
uniform lowp sampler2D _MainTex3;
uniform lowp sampler2D _MainTex4;
uniform lowp sampler2D _MainTex5;
uniform lowp sampler2D _MainTex6;
uniform lowp sampler2D _MainTex7;
in highp vec2 uv;
in lowp float alpha;
flat in mediump int slot;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 texel;
    switch (slot)
    {
        case 0: texel = texture(_MainTex, uv); break;
        case 1: texel = texture(_MainTex1, uv); break;
        case 2: texel = texture(_MainTex2, uv); break;
        case 3: texel = texture(_MainTex3, uv); break;
        case 4: texel = texture(_MainTex4, uv); break;
        case 5: texel = texture(_MainTex5, uv); break;
        case 6: texel = texture(_MainTex6, uv); break;
        default: texel = texture(_MainTex7, uv); break;
    }
    fragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" }
                       SubProgram "gles3" { Keywords { "ORVEX_TEXTURE_BATCH" "ORVEX_TEXTURE_BATCH_2" } "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
out lowp float alpha;
flat out mediump int slot;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = in_COLOR0.a;
    slot = int(in_TEXCOORD1.x + 0.5);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
in highp vec2 uv;
in lowp float alpha;
flat in mediump int slot;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 texel;
    switch (slot)
    {
        case 0: texel = texture(_MainTex, uv); break;
        default: texel = texture(_MainTex1, uv); break;
    }
    fragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" }
                       SubProgram "gles3" { Keywords { "ORVEX_TEXTURE_BATCH" "ORVEX_TEXTURE_BATCH_4" } "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
out lowp float alpha;
flat out mediump int slot;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = in_COLOR0.a;
    slot = int(in_TEXCOORD1.x + 0.5);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
uniform lowp sampler2D _MainTex2;
uniform lowp sampler2D _MainTex3;
in highp vec2 uv;
in lowp float alpha;
flat in mediump int slot;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 texel;
    switch (slot)
    {
        case 0: texel = texture(_MainTex, uv); break;
        case 1: texel = texture(_MainTex1, uv); break;
        case 2: texel = texture(_MainTex2, uv); break;
        default: texel = texture(_MainTex3, uv); break;
    }
    fragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" } }
        Program "fp" { SubProgram "gles" { "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
varying highp vec2 uv;
void main()
{
    lowp vec4 texel = texture2D(_MainTex, uv);
    gl_FragColor = vec4(texel.rgb, texel.a * _Color.a);
}
#endif
" }
                       SubProgram "gles" { Keywords { "ORVEX_TEXTURE_BATCH" } "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = _glesColor.a;
    slot = _glesMultiTexCoord1.x;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
uniform lowp sampler2D _MainTex2;
uniform lowp sampler2D _MainTex3;
uniform lowp sampler2D _MainTex4;
uniform lowp sampler2D _MainTex5;
uniform lowp sampler2D _MainTex6;
uniform lowp sampler2D _MainTex7;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    lowp vec4 texel;
    mediump float s = floor(slot + 0.5);
    if (s < 0.5) texel = texture2D(_MainTex, uv);
    else if (s < 1.5) texel = texture2D(_MainTex1, uv);
    else if (s < 2.5) texel = texture2D(_MainTex2, uv);
    else if (s < 3.5) texel = texture2D(_MainTex3, uv);
    else if (s < 4.5) texel = texture2D(_MainTex4, uv);
    else if (s < 5.5) texel = texture2D(_MainTex5, uv);
    else if (s < 6.5) texel = texture2D(_MainTex6, uv);
    else texel = texture2D(_MainTex7, uv);
    gl_FragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" }
                       SubProgram "gles" { Keywords { "ORVEX_TEXTURE_BATCH" "ORVEX_TEXTURE_BATCH_2" } "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = _glesColor.a;
    slot = _glesMultiTexCoord1.x;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    lowp vec4 texel;
    mediump float s = floor(slot + 0.5);
    if (s < 0.5) texel = texture2D(_MainTex, uv);
    else texel = texture2D(_MainTex1, uv);
    gl_FragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" }
                       SubProgram "gles" { Keywords { "ORVEX_TEXTURE_BATCH" "ORVEX_TEXTURE_BATCH_4" } "#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = _glesColor.a;
    slot = _glesMultiTexCoord1.x;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
uniform lowp sampler2D _MainTex2;
uniform lowp sampler2D _MainTex3;
varying highp vec2 uv;
varying lowp float alpha;
varying mediump float slot;
void main()
{
    lowp vec4 texel;
    mediump float s = floor(slot + 0.5);
    if (s < 0.5) texel = texture2D(_MainTex, uv);
    else if (s < 1.5) texel = texture2D(_MainTex1, uv);
    else if (s < 2.5) texel = texture2D(_MainTex2, uv);
    else texel = texture2D(_MainTex3, uv);
    gl_FragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" }
                       SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 texel = texture(_MainTex, uv);
    fragColor = vec4(texel.rgb, texel.a * _Color.a);
}
#endif
" }
                       SubProgram "gles3" { Keywords { "ORVEX_TEXTURE_BATCH" } "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
out lowp float alpha;
flat out mediump int slot;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = in_COLOR0.a;
    slot = int(in_TEXCOORD1.x + 0.5);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
uniform lowp sampler2D _MainTex2;
uniform lowp sampler2D _MainTex3;
uniform lowp sampler2D _MainTex4;
uniform lowp sampler2D _MainTex5;
uniform lowp sampler2D _MainTex6;
uniform lowp sampler2D _MainTex7;
in highp vec2 uv;
in lowp float alpha;
flat in mediump int slot;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 texel;
    switch (slot)
    {
        case 0: texel = texture(_MainTex, uv); break;
        case 1: texel = texture(_MainTex1, uv); break;
        case 2: texel = texture(_MainTex2, uv); break;
        case 3: texel = texture(_MainTex3, uv); break;
        case 4: texel = texture(_MainTex4, uv); break;
        case 5: texel = texture(_MainTex5, uv); break;
        case 6: texel = texture(_MainTex6, uv); break;
        default: texel = texture(_MainTex7, uv); break;
    }
    fragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" }
                       SubProgram "gles3" { Keywords { "ORVEX_TEXTURE_BATCH" "ORVEX_TEXTURE_BATCH_2" } "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
out lowp float alpha;
flat out mediump int slot;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = in_COLOR0.a;
    slot = int(in_TEXCOORD1.x + 0.5);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
in highp vec2 uv;
in lowp float alpha;
flat in mediump int slot;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 texel;
    switch (slot)
    {
        case 0: texel = texture(_MainTex, uv); break;
        default: texel = texture(_MainTex1, uv); break;
    }
    fragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" }
                       SubProgram "gles3" { Keywords { "ORVEX_TEXTURE_BATCH" "ORVEX_TEXTURE_BATCH_4" } "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
out lowp float alpha;
flat out mediump int slot;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    alpha = in_COLOR0.a;
    slot = int(in_TEXCOORD1.x + 0.5);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MainTex1;
uniform lowp sampler2D _MainTex2;
uniform lowp sampler2D _MainTex3;
in highp vec2 uv;
in lowp float alpha;
flat in mediump int slot;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 texel;
    switch (slot)
    {
        case 0: texel = texture(_MainTex, uv); break;
        case 1: texel = texture(_MainTex1, uv); break;
        case 2: texel = texture(_MainTex2, uv); break;
        default: texel = texture(_MainTex3, uv); break;
    }
    fragColor = vec4(texel.rgb, texel.a * alpha);
}
#endif
" } }
    }
}
Fallback Off
}
