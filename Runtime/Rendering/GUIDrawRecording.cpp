/*
 * Lets a GUI pass be fingerprinted and, if wanted, held back and drawn later. Between
 * BeginGUIDrawPass and EndGUIDrawPass the drawing code reports each draw to a Note function, which
 * mixes the draw and the device state into one running hash. The answer tells the caller to draw
 * now or, while recording, that the draw was stored for ReplayGUIDraws. Everything is kept in one
 * set of static variables, so passes cannot be nested.
 */
#include "Runtime/Rendering/GUIDrawRecording.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Rendering/GUITexture.h"
#include "Runtime/TextureAssets/Texture.h"

#include <cstring>

namespace GUIDrawRecordingDetail
{
enum RecordKind
{
    kRecordTexture,
    kRecordText,
};

// What the device had when the draw was made: restored before its replay.
struct DeviceState
{
    float projection[16];
    float view[16];
    float world[16];
    float clip[16];
    RectInt viewport;
};

struct Record
{
    int kind;
    int display;
    DeviceState state;
    Rectf rect;
    Rectf source;
    // In a text record this holds the font's instance ID.
    SInt32 texture;
    SInt32 material;
    int left, right, top, bottom;
    ColorRGBA32 color;
    // Handed back to the replay function unchanged; it is not part of the fingerprint.
    UInt32 token;
    GUITextReplay replay;
};

bool s_Open = false;
bool s_Record = false;
// While set, a draw that reports itself is made at once and is neither hashed nor stored, so
// replaying cannot add to the list it is walking.
bool s_Replaying = false;
int s_Display = 0;
UInt64 s_Hash = kGUIDrawHashSeed;
unsigned s_DrawCallsAtBegin = 0;
bool s_DrewDirectly = false;
UInt32 s_PassNumber = 0;
dynamic_array<Record> s_Records(kMemRenderer);

void CaptureState(GfxDevice& device, DeviceState& state)
{
    std::memcpy(state.projection, device.GetProjectionMatrix(), sizeof(state.projection));
    std::memcpy(state.view, device.GetViewMatrix(), sizeof(state.view));
    std::memcpy(state.world, device.GetWorldMatrix(), sizeof(state.world));
    // The GUI clip matrix lives among the built-in shader values, not with the device's
    // transforms, so it is copied separately here and in RestoreState.
    std::memcpy(state.clip, device.GetBuiltinParamValues().GetMatrix(kGUIClipTextureMatrixSlot), sizeof(state.clip));
    device.GetViewport(state.viewport);
}

void RestoreState(GfxDevice& device, const DeviceState& state)
{
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    std::memcpy(device.GetBuiltinParamValues().GetMatrix(kGUIClipTextureMatrixSlot), state.clip, sizeof(state.clip));
    device.SetViewport(state.viewport);
}

// Fingerprints the draw with its state; true when the draw is to be made now.
bool Note(Record& record, const void* arguments, size_t argumentBytes)
{
    if (!s_Open || s_Replaying)
        return true;
    GfxDevice* device = GetGfxDevice();
    // Without a device there is no state to capture, so the draw goes back to the caller
    // unrecorded and the hash stays as it was.
    if (device == nullptr)
        return true;
    record.display = s_Display;
    CaptureState(*device, record.state);
    // Hashing the kind first keeps a text and a texture draw apart even if their other bytes
    // agree. The state is included too, so the same draw under another matrix or viewport changes
    // the fingerprint.
    s_Hash = HashGUIDrawBytes(s_Hash, &record.kind, sizeof(record.kind));
    s_Hash = HashGUIDrawBytes(s_Hash, &record.display, sizeof(record.display));
    s_Hash = HashGUIDrawBytes(s_Hash, &record.state, sizeof(record.state));
    s_Hash = HashGUIDrawBytes(s_Hash, arguments, argumentBytes);
    if (!s_Record)
        return true;
    s_Records.push_back(record);
    return false;
}
} // namespace GUIDrawRecordingDetail

// Each byte is mixed in before the multiplication, so the order of bytes matters. Passing the
// result back in continues the hash: hashing "ab" and then "c" equals hashing "abc" at once. A
// size of 0 returns the hash unchanged.
UInt64 HashGUIDrawBytes(UInt64 hash, const void* data, size_t size)
{
    const UInt8* bytes = static_cast<const UInt8*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}

void BeginGUIDrawPass(bool record)
{
    using namespace GUIDrawRecordingDetail;
    s_Open = true;
    s_Record = record;
    ++s_PassNumber;
    s_Display = 0;
    s_Hash = kGUIDrawHashSeed;
    s_DrewDirectly = false;
    // The previous pass's draws are lost here, so they must be replayed before the next pass
    // begins. EndGUIDrawPass leaves both the records and the hash in place.
    s_Records.clear();
    const GfxDevice* device = GetGfxDevice();
    s_DrawCallsAtBegin = device != nullptr ? unsigned(device->GetFrameStats().counters.drawCalls) : 0U;
}

void EndGUIDrawPass()
{
    using namespace GUIDrawRecordingDetail;
    const GfxDevice* device = GetGfxDevice();
    // Noted draws are held back while recording, so the device's counter should stand still. A
    // count of 120 at the start and 123 at the end means something drew without being noted, and
    // the recording alone does not give the whole picture.
    if (s_Record && device != nullptr && unsigned(device->GetFrameStats().counters.drawCalls) != s_DrawCallsAtBegin)
        s_DrewDirectly = true;
    s_Open = false;
}

bool IsGUIDrawPassOpen()
{
    return GUIDrawRecordingDetail::s_Open;
}

bool IsRecordingGUIDraws()
{
    return GUIDrawRecordingDetail::s_Open && GUIDrawRecordingDetail::s_Record;
}

UInt64 GetGUIDrawPassHash()
{
    return GUIDrawRecordingDetail::s_Hash;
}

bool GUIDrawPassDrewDirectly()
{
    return GUIDrawRecordingDetail::s_DrewDirectly;
}

int GetRecordedGUIDrawCount()
{
    return int(GUIDrawRecordingDetail::s_Records.size());
}

void SetGUIDrawDisplay(int display)
{
    // Applies to the draws noted from now on; a new pass starts again at display 0.
    GUIDrawRecordingDetail::s_Display = display;
}

// Draws the records of one display in the order they were noted. The list is kept, so it can be
// replayed again or for another display. The device is left with the state of the last replayed
// draw.
void ReplayGUIDraws(int display)
{
    using namespace GUIDrawRecordingDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    s_Replaying = true;
    for (const Record& record : s_Records)
    {
        if (record.display != display)
            continue;
        RestoreState(*device, record.state);
        if (record.kind == kRecordTexture)
        {
            Texture* texture = CastObjectTo<Texture>(Object::IDToPointer(record.texture));
            // ID 0 means the draw had no material of its own and null is passed on, whereas
            // another ID that no longer resolves makes the draw be skipped.
            Orvex::Material* material =
                record.material != 0 ? CastObjectTo<Orvex::Material>(Object::IDToPointer(record.material)) : nullptr;
            // Something destroyed since the recording: that counted as a change, and the frame
            // after this one draws again from the GUI itself.
            if (texture == nullptr || (record.material != 0 && material == nullptr))
                continue;
            DrawGUITexture(record.rect, texture, record.source, record.left, record.right, record.top, record.bottom,
                           record.color, material);
        }
        else if (record.replay != nullptr)
        {
            record.replay(record.token, record.texture, record.rect);
        }
    }
    s_Replaying = false;
}

bool NoteGUITextureDraw(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right,
                        int top, int bottom, ColorRGBA32 color, Orvex::Material* material)
{
    using namespace GUIDrawRecordingDetail;
    // Note tests this as well; testing it first avoids building a record that would not be used.
    if (!s_Open || s_Replaying)
        return true;
    Record record{};
    record.kind = kRecordTexture;
    record.rect = screenRect;
    record.source = sourceRect;
    record.texture = texture != nullptr ? texture->GetInstanceID() : 0;
    record.material = material != nullptr ? material->GetInstanceID() : 0;
    record.left = left;
    record.right = right;
    record.top = top;
    record.bottom = bottom;
    record.color = color;
    // The members follow one another without gaps: 32 bytes of rectangles, 8 of IDs, 16 of insets
    // and 4 of colour, 60 in all. Equal draws therefore give equal bytes to hash.
    struct
    {
        float rect[4];
        float source[4];
        SInt32 texture;
        SInt32 material;
        int insets[4];
        UInt8 color[4];
    } arguments = {{screenRect.x, screenRect.y, screenRect.width, screenRect.height},
                   {sourceRect.x, sourceRect.y, sourceRect.width, sourceRect.height},
                   record.texture,
                   record.material,
                   {left, right, top, bottom},
                   {color.r, color.g, color.b, color.a}};
    return Note(record, &arguments, sizeof(arguments));
}

UInt32 GetGUIDrawPassNumber()
{
    return GUIDrawRecordingDetail::s_PassNumber;
}

// The content hash stands for the text in the fingerprint, so a text that changes within the same
// rectangle and font must come with a different one.
bool NoteGUITextDraw(GUITextReplay replay, UInt32 token, SInt32 fontInstanceID, const Rectf& textRect,
                     UInt64 contentHash)
{
    using namespace GUIDrawRecordingDetail;
    if (!s_Open || s_Replaying)
        return true;
    Record record{};
    record.kind = kRecordText;
    record.rect = textRect;
    record.texture = fontInstanceID;
    record.token = token;
    record.replay = replay;
    // Packed by hand: no padding bytes enter the fingerprint.
    UInt8 arguments[4 * sizeof(float) + sizeof(SInt32) + sizeof(UInt64)];
    // The rectangle takes bytes 0 to 15, the font ID 16 to 19 and the content hash 20 to 27. A
    // struct would usually put the 8-byte hash at offset 24 and leave four undefined bytes before
    // it.
    const float rect[4] = {textRect.x, textRect.y, textRect.width, textRect.height};
    std::memcpy(arguments, rect, sizeof(rect));
    std::memcpy(arguments + sizeof(rect), &fontInstanceID, sizeof(fontInstanceID));
    std::memcpy(arguments + sizeof(rect) + sizeof(fontInstanceID), &contentHash, sizeof(contentHash));
    return Note(record, arguments, sizeof(arguments));
}
