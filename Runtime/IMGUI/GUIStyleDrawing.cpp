// The drawing half of GUIStyle: backgrounds, images, text, cursor and selection, through the GUI
// clip materials (whose shaders discard what lies outside the clip texture's rect).
#include "Runtime/IMGUI/GUIStyleDrawing.h"

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Modules/ITextRendering.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/GUIDrawRecording.h"
#include "Runtime/Rendering/GUITexture.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GeneratedTextCache.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace GUIStyleDrawingDetail
{
// Held as instance IDs, not pointers: each use resolves the ID again, so an object destroyed
// meanwhile comes back as null and is made anew. 0 means none has been made.
SInt32 s_ClipMaterial = 0;
SInt32 s_ClipTextMaterial = 0;
// Set when the material could not be made from its shader. From then on the getter answers null
// without another attempt, until CleanupGUIStyleDrawing clears the flag.
bool s_ClipShaderMissing = false;
bool s_ClipTextShaderMissing = false;
SInt32 s_ClipTexture = 0;

// Channel by channel and not clamped; values above 1 survive further products and are cut off in
// ToByte.
ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Clamps to 0 to 1, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut
// to 255. The argument order matters for a NaN: the comparison inside std::max fails and yields 0,
// so the cast stays in range.
UInt8 ToByte(float channel)
{
    const float clamped = std::min(1.0F, std::max(0.0F, channel));
    return UInt8(clamped * 255.0F + 0.5F);
}

ColorRGBA32 ToColor32(const ColorRGBA& c)
{
    return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

// An ID of 0 means no texture is set and skips the lookup. Callers treat null as nothing to draw.
Texture* ResolveTexture(SInt32 instanceID)
{
    return instanceID != 0 ? CastObjectTo<Texture>(DereferenceInstanceID(instanceID)) : nullptr;
}

// Rects that don't meet give a size of 0, not a negative one: spans 0 to 10 and 20 to 30 give left
// 20, right 10 and width 0. DrawContent's exact comparison with 0 relies on this.
Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    return Rectf(left, top, std::max(0.0F, right - left), std::max(0.0F, bottom - top));
}

// Does not clamp: a width of 10 with 8 off each side becomes -6.
Rectf Inset(const Rectf& rect, const RectOffset& offset)
{
    return Rectf(rect.x + float(offset.left), rect.y + float(offset.top),
                 rect.width - float(offset.left + offset.right), rect.height - float(offset.top + offset.bottom));
}

// The reverse of Inset, used to let a background reach beyond its control by the style's overflow.
Rectf Outset(const Rectf& rect, const RectOffset& offset)
{
    return Rectf(rect.x - float(offset.left), rect.y - float(offset.top),
                 rect.width + float(offset.left + offset.right), rect.height + float(offset.top + offset.bottom));
}

// A one-texel transparent frame around an opaque 14 x 14 interior.
void FillClipTexel(UInt8* texel, int x, int y, int width, int height)
{
    *texel = x > 0 && x < width - 1 && y > 0 && y < height - 1 ? 255 : 0;
}

// Makes the shared clip texture when it is absent or was destroyed, and publishes it as a global
// shader property. A failed build stores nothing, so the next call tries again.
void EnsureClipTexture()
{
    Texture2D* texture = s_ClipTexture != 0 ? CastObjectTo<Texture2D>(DereferenceInstanceID(s_ClipTexture)) : nullptr;
    if (texture == nullptr)
    {
        texture = BuildBuiltinTexture2D("OrvexGUIClip", 16, 16, kTexFormatAlpha8, &FillClipTexel, 0, false);
        if (texture == nullptr)
            return;
        // Nearest sampling keeps the alpha at either 0 or 255 with no soft edge. Clamping repeats
        // the transparent frame for coordinates beyond the texture, so everything outside the clip
        // rect reads 0.
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        s_ClipTexture = texture->GetInstanceID();
    }
    // Done on each call, not just after a build: a texture made while there was no pass context
    // gets bound by a later call.
    if (HasShaderPassContext())
    {
        static const FastPropertyName kClipTexture("_GUIClipTexture");
        SetGlobalTextureProperty(kClipTexture.GetID(), texture, GetShaderPassContext());
    }
}

// Shared by both clip materials, which pass in their own ID and flag to be updated in place.
// Returns null when the shader is missing.
Orvex::Material* GetClipMaterial(SInt32& materialID, bool& shaderMissing, const char* shaderName)
{
    Orvex::Material* material = CastObjectTo<Orvex::Material>(Object::IDToPointer(materialID));
    // Made again when something destroyed it; not asked for again once its shader was missing.
    if (material == nullptr && !shaderMissing)
    {
        material = CreateGUIMaterialFromBuiltinShader(shaderName);
        shaderMissing = material == nullptr;
        materialID = material != nullptr ? material->GetInstanceID() : 0;
    }
    // Each fetch of a material also refreshes the clip texture, so code that gets its material
    // here just before drawing need not bind it.
    if (material != nullptr)
        EnsureClipTexture();
    return material;
}

// Clearing the flag along with the ID lets the next GetClipMaterial try the shader again, even
// after an earlier failure.
void DestroyClipMaterial(SInt32& materialID, bool& shaderMissing)
{
    if (Object* material = Object::IDToPointer(materialID))
        DestroySingleObject(material);
    materialID = 0;
    shaderMissing = false;
}

// A draw of the generated text's mesh with the pass's channels.
void DrawTextMesh(GfxDevice& device, Mesh& mesh, const VertexInputBindings& channels)
{
    // Draws submesh 0. A mesh without submeshes, without indices, or without buffers for the
    // channels this pass reads draws nothing.
    MeshBuffers buffers;
    if (mesh.CountSubMeshes() == 0 || !mesh.GetMeshBuffers(buffers, channels.channelMask))
        return;
    const SubMesh& subMesh = mesh.GetSubMesh(0);
    if (subMesh.indexCount == 0)
        return;
    const DrawBuffersRange range = {
        kPrimitiveTriangles, subMesh.firstByte, subMesh.indexCount, 0, 0, UInt32(mesh.GetVertexCount()), 1};
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                       &channels);
}

// What a laid-out text shows: its characters, colour and the settings it was laid out with.
UInt64 HashGeneratedText(const GeneratedText& text)
{
    // Two texts with equal characters but a different place, colour or layout setting must hash
    // differently, so the settings below are mixed in after the characters. A null character
    // pointer adds nothing to the seed.
    UInt64 hash = kGUIDrawHashSeed;
    if (text.m_Text.GetText() != nullptr)
        hash = HashGUIDrawBytes(hash, text.m_Text.GetText(), size_t(text.m_Text.GetLength()) * sizeof(UInt16));
    const SInt32 font = text.m_Font.GetInstanceID();
    // Gathered into plain arrays of 4-byte values, so the hashed bytes contain no struct padding,
    // whose content would be undefined.
    const float values[8] = {text.m_TextRect.x, text.m_TextRect.y,  text.m_TextRect.width, text.m_TextRect.height,
                             text.m_WrapWidth,  text.m_LineSpacing, text.m_TabSize,        text.m_PixelDensity};
    // The colour takes one entry, red in the lowest byte and alpha in the highest: opaque red
    // packs to 0xFF0000FF.
    const SInt32 settings[8] = {font,
                                text.m_Anchor,
                                text.m_Alignment,
                                text.m_FontSize,
                                text.m_FontStyle,
                                text.m_PixelCorrect ? 1 : 0,
                                text.m_RichText ? 1 : 0,
                                SInt32(UInt32(text.m_Color.r) | UInt32(text.m_Color.g) << 8 |
                                       UInt32(text.m_Color.b) << 16 | UInt32(text.m_Color.a) << 24)};
    hash = HashGUIDrawBytes(hash, values, sizeof(values));
    return HashGUIDrawBytes(hash, settings, sizeof(settings));
}

// Draws a laid-out text at once; both DrawGUIText and the later ReplayText end here. It returns
// before touching any device state when the device, shader or mesh is absent.
void DrawTextWithFont(GeneratedText& text, TextRenderingPrivate::Font* font, const Rectf& textRect)
{
    GfxDevice* device = GetGfxDevice();
    Orvex::Material* material = GetGUIClipTextMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (device == nullptr || shader == nullptr || text.m_Mesh == nullptr)
        return;
    static const FastPropertyName kColor("_Color");
    static const FastPropertyName kMainTex("_MainTex");
    {
        // The draw's own values, set again by every drawing of it.
        PictureChangeMute mute;
        // The glyph vertices carry the colour.
        material->SetColor(kColor.GetID(), ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F));
        // The material is shared by all texts, so the font's texture is set anew for each draw.
        // Without a font the texture set before stays in place.
        if (font != nullptr)
            material->SetTexture(kMainTex.GetID(), font->GetFontMainTexture());
    }
    // Copies of both matrices, put back after the passes so that later draws see the device as it
    // was.
    float savedView[16];
    float savedWorld[16];
    std::copy(device->GetViewMatrix(), device->GetViewMatrix() + 16, savedView);
    std::copy(device->GetWorldMatrix(), device->GetWorldMatrix() + 16, savedWorld);
    // The text's offset within the rect becomes a translation in the view matrix. Moving the view
    // and not the vertices leaves the cached mesh unchanged, so one mesh can serve several
    // positions.
    const Vector2f anchor = text.GetTextOffset(textRect);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(anchor.x, anchor.y, 0.0F));
    device->SetViewMatrix(view.GetPtr());
    ShaderPassContext& context = GetShaderPassContext();
    const int subShader = shader->ActiveSubShaderIndex();
    const int passCount = material->CountPasses();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // A pass that gives no channels is skipped; the others still draw.
        if (const VertexInputBindings* channels = material->ActivatePass(pass, context, subShader))
            DrawTextMesh(*device, *text.m_Mesh, *channels);
    }
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

// A text of the recording pass: the record itself while the cache deleted nothing since (a font
// texture rebuilt during the repaint drops every cached text), else laid out again from its copy.
struct RecordedText
{
    // Borrowed from the text cache. Follow it only while deletions equals the cache's present
    // count; otherwise it may dangle.
    GeneratedText* text = nullptr;
    UInt32 deletions = 0;
    // An own copy of the characters, since the cached text they came from may be gone by the time
    // of the replay.
    UTF16String characters;
    SInt32 font = 0;
    int anchor = 0;
    int alignment = 0;
    float wrapWidth = 0.0F;
    float tabSize = 0.0F;
    float lineSpacing = 0.0F;
    bool richText = false;
    bool pixelCorrect = false;
    ColorRGBA32 color;
    float pixelDensity = 1.0F;
    int fontSize = 0;
    int fontStyle = 0;
};
// An entry's position is the token given to the recorder, so entries are appended and not
// reordered or removed singly during a pass.
std::vector<std::unique_ptr<RecordedText>> s_RecordedTexts;
// The pass the list belongs to. A token is meaningless under another pass number.
UInt32 s_RecordedTextsPass = 0;

// The token of the text in the recording pass's list.
UInt32 KeepTextForReplay(GeneratedText& text)
{
    // Comes before the recording check, so the copies of an earlier pass are released even when
    // the new pass draws directly.
    if (s_RecordedTextsPass != GetGUIDrawPassNumber())
    {
        s_RecordedTexts.clear();
        s_RecordedTextsPass = GetGUIDrawPassNumber();
    }
    // This 0 stands for no entry, although it equals the token of the first recorded text.
    if (!IsRecordingGUIDraws())
        return 0;
    auto kept = std::make_unique<RecordedText>();
    kept->text = &text;
    // Taken together with the pointer; the pair is what ReplayText uses to judge whether the text
    // still exists.
    kept->deletions = GetGeneratedTextDeletions();
    kept->characters.CopyFrom(text.m_Text);
    kept->font = text.m_Font.GetInstanceID();
    kept->anchor = text.m_Anchor;
    kept->alignment = text.m_Alignment;
    kept->wrapWidth = text.m_WrapWidth;
    kept->tabSize = text.m_TabSize;
    kept->lineSpacing = text.m_LineSpacing;
    kept->richText = text.m_RichText;
    kept->pixelCorrect = text.m_PixelCorrect;
    kept->color = text.m_Color;
    kept->pixelDensity = text.m_PixelDensity;
    kept->fontSize = text.m_FontSize;
    kept->fontStyle = text.m_FontStyle;
    s_RecordedTexts.push_back(std::move(kept));
    return UInt32(s_RecordedTexts.size() - 1);
}

// Called back with the values DrawGUIText handed to the recorder. A token from another pass, or
// beyond the list, draws nothing.
void ReplayText(UInt32 token, SInt32 fontInstanceID, const Rectf& textRect)
{
    if (s_RecordedTextsPass != GetGUIDrawPassNumber() || token >= s_RecordedTexts.size())
        return;
    RecordedText& kept = *s_RecordedTexts[token];
    // One deletion anywhere in the cache makes all earlier pointers suspect: a text kept at count
    // 5 is laid out again once the count is 6, even if it was not the one deleted.
    GeneratedText* text = kept.deletions == GetGeneratedTextDeletions() ? kept.text : nullptr;
    if (text == nullptr)
    {
        TextRendering::ITextRendering* module = GetITextRendering();
        if (module == nullptr)
            return;
        text = module->GetGeneratedText(
            kept.characters, CastObjectTo<TextRenderingPrivate::Font>(Object::IDToPointer(kept.font)), kept.anchor,
            kept.alignment, kept.wrapWidth, kept.tabSize, kept.lineSpacing, kept.richText, kept.pixelCorrect,
            kept.color, kept.pixelDensity, kept.fontSize, kept.fontStyle);
        if (text == nullptr)
            return;
        // Stored back so that another replay of the same token can reuse the new text. The count
        // is read after the layout, so deletions made during it don't mark the new text as stale.
        kept.text = text;
        kept.deletions = GetGeneratedTextDeletions();
    }
    // The font drawn with comes from the recorded draw, while the layout above used the font
    // stored with the text. Both are resolved from IDs, as the objects may have gone since
    // recording.
    DrawTextWithFont(*text, CastObjectTo<TextRenderingPrivate::Font>(Object::IDToPointer(fontInstanceID)), textRect);
}

// Narrows the clip to the content rect when the style clips (for cursor and selection); true when
// it did, and the clip must be put back.
bool NarrowClipForText(GUIState& state, const GUIStyle& style, const Rectf& rect)
{
    // With clipping off, the clip stays as DrawBackground or an earlier draw set it, and false
    // tells the caller that there is nothing to put back.
    if (style.textClipping == 0)
        return false;
    Rectf content = Inset(rect, style.padding);
    content.x += style.contentOffset.x + style.clipOffset.x;
    content.y += style.contentOffset.y + style.clipOffset.y;
    // Cut with the visible rect, so that a control partly outside its enclosing clip doesn't show
    // its cursor or selection there.
    SetGUIClipTextureRect(Intersect(content, state.clipStack.GetVisibleRect()));
    return true;
}
} // namespace GUIStyleDrawingDetail

// For images, backgrounds, cursor and selection; glyphs use the text variant below. Null when the
// shader is missing, so callers must allow for that.
Orvex::Material* GetGUIClipMaterial()
{
    using namespace GUIStyleDrawingDetail;
    return GetClipMaterial(s_ClipMaterial, s_ClipShaderMissing, "Internal-GUITextureClip.shader");
}

Orvex::Material* GetGUIClipTextMaterial()
{
    using namespace GUIStyleDrawingDetail;
    return GetClipMaterial(s_ClipTextMaterial, s_ClipTextShaderMissing, "Internal-GUITextureClipText.shader");
}

// Builds the texture first if needed; null when the build failed.
Texture2D* GetGUIClipTexture()
{
    GUIStyleDrawingDetail::EnsureClipTexture();
    const SInt32 id = GUIStyleDrawingDetail::s_ClipTexture;
    return id != 0 ? CastObjectTo<Texture2D>(DereferenceInstanceID(id)) : nullptr;
}

// Leaves everything as before first use: IDs at 0, missing flags cleared, so a later draw makes it
// all again. With the recorded list empty, tokens still held by a recorder fail the range check in
// ReplayText.
void CleanupGUIStyleDrawing()
{
    using namespace GUIStyleDrawingDetail;
    DestroyClipMaterial(s_ClipMaterial, s_ClipShaderMissing);
    DestroyClipMaterial(s_ClipTextMaterial, s_ClipTextShaderMissing);
    if (s_ClipTexture != 0)
        DestroyObjectByInstanceID(s_ClipTexture);
    s_ClipTexture = 0;
    s_RecordedTexts.clear();
    CleanupGUITextureMaterials();
}

// The borders are taken in the order left, right, top, bottom. The colour is clamped to bytes
// here, so a tint above 1 does not brighten.
void DrawClippedGUITexture(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom,
                           const ColorRGBA& color)
{
    DrawGUITextureWithBorders(rect, texture, left, right, top, bottom, GUIStyleDrawingDetail::ToColor32(color),
                              GetGUIClipMaterial());
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& rect, int stateIndex) const
{
    using namespace GUIStyleDrawingDetail;
    // Set before the check for a background: the selection and cursor rects drawn afterwards rely
    // on this clip when the style itself does not clip.
    SetGUIClipTextureRect(state.clipStack.GetVisibleRect());
    Texture* background = ResolveTexture(states[stateIndex].background.GetInstanceID());
    if (background == nullptr)
        return;
    ColorRGBA color = Multiply(state.color, state.backgroundColor);
    // A disabled GUI draws at half its alpha: 0.8 becomes 0.4.
    if (state.enabled == 0)
        color.a *= 0.5F;
    DrawClippedGUITexture(Outset(rect, overflow), background, border.left, border.right, border.top, border.bottom,
                          color);
}

// Lays out text and image together, sets the clip, then draws the text and after it the image,
// which therefore lies on top where they overlap.
void GUIStyle::DrawContent(GUIState& state, const Rectf& rect, const NativeGUIContent& content, int stateIndex) const
{
    using namespace GUIStyleDrawingDetail;
    ColorRGBA imageColor = Multiply(state.color, state.contentColor);
    // Multiplied before the fading below, so that a disabled control's text is halved once and not
    // twice.
    ColorRGBA textColor = Multiply(states[stateIndex].textColor, imageColor);
    if (state.enabled == 0)
    {
        imageColor.a *= 0.5F;
        textColor.a *= 0.5F;
    }
    GeneratedText* text = nullptr;
    Vector2f textSize(0.0F, 0.0F);
    if (imagePosition != kImageOnly && content.text.GetLength() != 0)
    {
        // Takes the whole rect because RequestText takes the padding off itself; LayoutContent
        // further down gets the rect already inset.
        text = RequestText(state, rect, content, textColor);
        if (text != nullptr)
            textSize = Vector2f(text->m_TextRect.width, text->m_TextRect.height);
    }
    Texture* image = imagePosition != kTextOnly ? ResolveTexture(content.image) : nullptr;
    const Vector2f imageSize =
        image != nullptr ? Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight())) : Vector2f(0.0F, 0.0F);
    const Rectf contentRect = Inset(rect, padding);
    const GUIContentLayout layout = LayoutContent(contentRect, imageSize, textSize);

    const Rectf& visible = state.clipStack.GetVisibleRect();
    bool narrowed = false;
    // The clip narrows just when the content is too big: a total width of 120 in a content rect of
    // 100 narrows it, 80 in 100 keeps the visible rect.
    if (textClipping != 0 && (layout.total.x > contentRect.width || layout.total.y > contentRect.height))
    {
        Rectf clip = contentRect;
        clip.x += contentOffset.x + clipOffset.x;
        clip.y += contentOffset.y + clipOffset.y;
        clip = Intersect(clip, visible);
        // Nothing could show, so it leaves before the clip is changed and has nothing to restore.
        if (clip.width == 0.0F || clip.height == 0.0F)
            return;
        SetGUIClipTextureRect(clip);
        narrowed = true;
    }
    else
    {
        SetGUIClipTextureRect(visible);
    }
    if (text != nullptr && layout.textRect.width != 0.0F)
        DrawGUIText(state, *this, *text, layout.textRect);
    if (image != nullptr && layout.imageRect.width != 0.0F)
        DrawClippedGUITexture(layout.imageRect, image, 0, 0, 0, 0, imageColor);
    // Restores the visible rect so the next draw is not cut to this control's content.
    if (narrowed)
        SetGUIClipTextureRect(visible);
}

// Either hands the text to the recorder or draws it now. The style supplies the font whose texture
// is used; its ID is recorded, not its pointer, because the replay comes later.
void DrawGUIText(GUIState& state, const GUIStyle& style, GeneratedText& text, const Rectf& textRect)
{
    (void)state;
    if (text.m_Mesh == nullptr)
        return;
    TextRenderingPrivate::Font* font = style.GetFont();
    const SInt32 fontID = font != nullptr ? font->GetInstanceID() : 0;
    // Recorded instead of drawn while the frame's GUI is being recorded.
    const UInt32 token = GUIStyleDrawingDetail::KeepTextForReplay(text);
    // The text is kept before this call because its token goes along with it. False means the
    // recorder took the draw over, and drawing here as well would show it twice.
    if (!NoteGUITextDraw(&GUIStyleDrawingDetail::ReplayText, token, fontID, textRect,
                         GUIStyleDrawingDetail::HashGeneratedText(text)))
        return;
    GUIStyleDrawingDetail::DrawTextWithFont(text, font, textRect);
}

// Tints a white texture to get a solid rect. It obeys the clip in force, so callers narrow the
// clip beforehand.
void GUIStyle::DrawSelectionRect(GUIState& state, const Rectf& rect, const ColorRGBA& color) const
{
    (void)state;
    DrawGUITextureSimple(rect, GetWhiteTexture(), GUIStyleDrawingDetail::ToColor32(color), GetGUIClipMaterial());
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const NativeGUIContent& content, int index,
                          const ColorRGBA& cursorColor) const
{
    using namespace GUIStyleDrawingDetail;
    if (state.enabled == 0 || state.event->type != InputEvent::kRepaint)
        return;
    const bool narrowed = NarrowClipForText(state, *this, rect);
    // The clip offset is taken off the position here, whereas NarrowClipForText adds it to the
    // clip rect.
    const Vector2f position = GetCursorPixelPosition(state, rect, content, index) - clipOffset;
    DrawSelectionRect(state, Rectf(position.x, position.y, 1.0F, GetLineHeight()), Multiply(cursorColor, state.color));
    if (narrowed)
        SetGUIClipTextureRect(state.clipStack.GetVisibleRect());
}

// Draws from back to front: background, then selection, underline or cursor, then the content over
// them. Without keyboard focus, or when disabled, the middle step is left out.
void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& rect, const NativeGUIContent& content, bool hover,
                                     bool active, bool on, bool keyboardFocus, bool composition, int first, int last,
                                     const ColorRGBA& cursorColor, const ColorRGBA& selectionColor) const
{
    using namespace GUIStyleDrawingDetail;
    if (state.event->type != InputEvent::kRepaint)
        return;
    // A fixed size of 0 means none, and the rect's own size applies.
    const float width = fixedWidth != 0.0F ? fixedWidth : rect.width;
    const float height = fixedHeight != 0.0F ? fixedHeight : rect.height;
    // Rounds to whole pixels with halves going up: 10.5 becomes 11 and -0.5 becomes 0. All later
    // steps use this rect, so that background, selection and text agree.
    const Rectf drawn(std::floor(rect.x + 0.5F), std::floor(rect.y + 0.5F), std::floor(width + 0.5F),
                      std::floor(height + 0.5F));
    const int chosen = ChooseState(state, hover, active, on, keyboardFocus);
    DrawBackground(state, drawn, chosen);
    if (keyboardFocus && state.enabled != 0)
    {
        const bool narrowed = NarrowClipForText(state, *this, drawn);
        const float lineHeight = GetLineHeight();
        const Rectf contentRect = Inset(drawn, padding);
        // A selection made backwards has first above last: 7 and 3 give low 3 and high 7. The
        // rects below need the earlier position in a.
        const int low = std::min(first, last);
        const int high = std::max(first, last);
        Vector2f a = GetCursorPixelPosition(state, drawn, content, low) - clipOffset;
        Vector2f b = GetCursorPixelPosition(state, drawn, content, high) - clipOffset;
        bool drawCursorAtLast = false;
        if (composition)
        {
            // Text still being composed is underlined in the text's own colour, not the selection
            // colour.
            ColorRGBA underline = Multiply(Multiply(states[chosen].textColor, state.color), state.contentColor);
            // 3% of the line height but at least one pixel: a height of 20 gives 1, a height of 50
            // gives 1.5.
            const float thickness = std::max(1.0F, lineHeight * 0.03F);
            float lineTop = a.y;
            bool firstLine = true;
            // Handles each line before the last; the last is drawn after the loop. With a.y 0, b.y
            // 40 and a line height of 20 it runs for 0 and 20. The 0.01 keeps a rounding error
            // from adding a line.
            while (lineTop < b.y - 0.01F)
            {
                const float startX = firstLine ? a.x : contentRect.x;
                DrawSelectionRect(state,
                                  Rectf(startX, lineTop + lineHeight * 0.95F - thickness,
                                        contentRect.x + contentRect.width + 1.0F - startX, thickness),
                                  underline);
                lineTop += std::ceil(lineHeight);
                firstLine = false;
            }
            // Still on the first line when the loop did not run, so the underline starts at the
            // composition's start and not at the left edge.
            const float startX = firstLine ? a.x : contentRect.x;
            DrawSelectionRect(state,
                              Rectf(startX, lineTop + lineHeight * 0.95F - thickness, b.x + 1.0F - startX, thickness),
                              underline);
            drawCursorAtLast = true;
        }
        // A cursor is drawn for an empty selection or a composition. The latter uses last as
        // given, not the higher index, since that is where typing continues.
        if (drawCursorAtLast || first == last)
        {
            const int cursorIndex = drawCursorAtLast ? last : first;
            Vector2f at = GetCursorPixelPosition(state, drawn, content, cursorIndex) - clipOffset;
            // At the end of the text the cursor moves one pixel left; at the content's right edge,
            // say 100, it would otherwise cover 100 to 101 and be clipped away.
            if (cursorIndex == content.text.GetLength())
                at.x -= 1.0F;
            DrawSelectionRect(state, Rectf(at.x, at.y, 1.0F, lineHeight), Multiply(cursorColor, state.color));
        }
        else
        {
            const ColorRGBA color = Multiply(selectionColor, state.color);
            // Equal tops mean that both ends lie on one line, so one rect will do: a.x 10 and b.x
            // 30 give a width of 21.
            if (a.y == b.y)
            {
                DrawSelectionRect(state, Rectf(a.x, a.y, b.x - a.x + 1.0F, lineHeight), color);
            }
            else
            {
                const float right = contentRect.x + contentRect.width;
                // Several lines take up to three rects: the rest of the first line, a full-width
                // block, and the start of the last line. With tops 0 and 60 and a line height of
                // 20, the block starts at 20 and is 40 high; for two adjacent lines its height is
                // 0.
                DrawSelectionRect(state, Rectf(a.x, a.y, right - a.x, lineHeight), color);
                DrawSelectionRect(
                    state, Rectf(contentRect.x, a.y + lineHeight, contentRect.width, b.y - a.y - lineHeight), color);
                // A selection ending right at a line's start covers nothing on it; the extra pixel
                // of width would otherwise leave a thin strip there.
                if (b.x != contentRect.x)
                    DrawSelectionRect(state, Rectf(contentRect.x, b.y, b.x - contentRect.x + 1.0F, lineHeight), color);
            }
        }
        if (narrowed)
            SetGUIClipTextureRect(state.clipStack.GetVisibleRect());
    }
    DrawContent(state, drawn, content, chosen);
}
