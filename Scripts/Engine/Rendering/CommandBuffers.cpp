/*
 * Lets scripts record rendering commands by forwarding each call on the managed CommandBuffer to
 * the engine, then describes the class and its helper types to the managed runtime. The object
 * itself holds just a pointer to a native record; the commands are kept on the engine's side.
 * Construction has to create that record before anything is recorded, and Dispose or the finalizer
 * gives it up. Methods with plain arguments call the engine directly, while those with struct
 * arguments go through a static INTERNAL_CALL_ method that passes the struct by reference. The
 * registrations at the end must stay in step with the methods above them.
 */
#include "Scripts/Engine/Rendering/CommandBuffers.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"

#include <utility>

namespace OrvexEngine
{
namespace Rendering
{
// Identifiers are passed to the engine by reference, so both sides must agree on their layout. An
// added field stops the build here instead of making the engine read the wrong bytes.
static_assert(sizeof(RenderTargetIdentifier) == 12, "an identifier crosses as the engine's 12 bytes");

// Creates the native record that the other calls work on. It is registered as the managed
// constructor and also called by New, so both ways of making a buffer pass through it.
void CommandBuffer::Ctor()
{
    InitBuffer();
}

// Does in two steps what new does in a script: allocate the managed object, then run its
// constructor. Without the second step the object would have no native record to record into.
CommandBuffer* CommandBuffer::New()
{
    CommandBuffer* buffer = static_cast<CommandBuffer*>(Kestro::Object::New(Kestro::ClassOf<CommandBuffer*>()));
    buffer->Ctor();
    return buffer;
}

// Registered as the finalizer, for buffers the script never disposed. The check skips the engine
// call when the object holds no native record.
void CommandBuffer::Finalize()
{
    if (m_NativeRecord.m_Value != nullptr)
        FinalizeBuffer();
}

// Gives up the script's hold on the record. A camera the buffer was added to keeps its own
// reference and goes on drawing it, while further recording through this object raises a
// NullReferenceException.
void CommandBuffer::Dispose()
{
    ReleaseBuffer(this);
}

void CommandBuffer::InitBuffer()
{
    // The static is set up on the first call and reused afterwards, as in the other wrappers here.
    // The template arguments and the quoted name describe the same engine function separately, and
    // nothing in this code compares them, so a changed signature needs both edited together.
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.Rendering.CommandBuffer::InitBuffer()");
    s_Call(this);
}

void CommandBuffer::FinalizeBuffer()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.Rendering.CommandBuffer::FinalizeBuffer()");
    s_Call(this);
}

// Static, so the buffer travels as an ordinary argument instead of as this. Dispose is the caller
// in this file.
void CommandBuffer::ReleaseBuffer(CommandBuffer* self)
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.Rendering.CommandBuffer::ReleaseBuffer()");
    s_Call(self);
}

Kestro::String* CommandBuffer::get_name()
{
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Call(
        "OrvexEngine.Rendering.CommandBuffer::get_name()");
    return s_Call(this);
}

// The name is a label on the native record and does not count as a command: get_sizeInBytes still
// gives 0 after it is set.
void CommandBuffer::set_name(Kestro::String* name)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.Rendering.CommandBuffer::set_name(System.String)");
    s_Call(this, name);
}

// Gives the total size of the recorded commands, which grows by a fixed amount for the kinds the
// tests measure: 12 bytes for a SetGlobalFloat, 36 for a Blit. A new or cleared buffer gives 0.
std::int32_t CommandBuffer::get_sizeInBytes()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call(
        "OrvexEngine.Rendering.CommandBuffer::get_sizeInBytes()");
    return s_Call(this);
}

// Empties the list of commands but keeps the native record, so the same buffer can be recorded
// again. This is what sets it apart from Dispose.
void CommandBuffer::Clear()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.Rendering.CommandBuffer::Clear()");
    s_Call(this);
}

// Takes the matrix by value and passes its own copy on by reference. The copy lives until the
// engine call returns, and the caller's matrix cannot be changed through it. A null mesh raises an
// ArgumentException.
void CommandBuffer::DrawMesh(OrvexEngine::Object* mesh, Matrix4x4 matrix, OrvexEngine::Object* material,
                             std::int32_t subMeshIndex, std::int32_t shaderPass)
{
    INTERNAL_CALL_DrawMesh(this, mesh, matrix, material, subMeshIndex, shaderPass);
}

void CommandBuffer::INTERNAL_CALL_DrawMesh(CommandBuffer* self, OrvexEngine::Object* mesh, Matrix4x4& matrix,
                                           OrvexEngine::Object* material, std::int32_t subMeshIndex,
                                           std::int32_t shaderPass)
{
    // The C++ side passes the mesh and material as plain objects, but the quoted signature has to
    // give their managed types, Mesh and Material. The ampersand after Matrix4x4 marks the
    // by-reference argument.
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, Matrix4x4&, Kestro::Object*, std::int32_t,
                                     std::int32_t)>
        s_Call("OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawMesh(OrvexEngine.Rendering.CommandBuffer,"
               "OrvexEngine.Mesh,OrvexEngine.Matrix4x4&,OrvexEngine.Material,System.Int32,System.Int32)");
    s_Call(self, mesh, matrix, material, subMeshIndex, shaderPass);
}

// Calls the engine directly, as there is no struct among its arguments. The renderer comes first
// and the material second; both are plain object pointers here, so the compiler does not notice if
// they are swapped.
void CommandBuffer::DrawRenderer(OrvexEngine::Object* renderer, OrvexEngine::Object* material,
                                 std::int32_t subMeshIndex, std::int32_t shaderPass)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, Kestro::Object*, std::int32_t, std::int32_t)>
        s_Call("OrvexEngine.Rendering.CommandBuffer::DrawRenderer(OrvexEngine.Renderer,OrvexEngine.Material,"
               "System.Int32,System.Int32)");
    s_Call(this, renderer, material, subMeshIndex, shaderPass);
}

// The identifier may stand for a built-in target, a temporary's name ID or a texture, so one
// method serves all three. The command takes 24 bytes.
void CommandBuffer::SetRenderTarget(RenderTargetIdentifier target)
{
    INTERNAL_CALL_SetRenderTarget(this, target);
}

void CommandBuffer::INTERNAL_CALL_SetRenderTarget(CommandBuffer* self, RenderTargetIdentifier& target)
{
    static Kestro::InternalCall<void(Kestro::Object*, RenderTargetIdentifier&)> s_Call(
        "OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetRenderTarget(OrvexEngine.Rendering.CommandBuffer,"
        "OrvexEngine.Rendering.RenderTargetIdentifier&)");
    s_Call(self, target);
}

// A plain copy is the material blit with a null material and pass -1, so both overloads meet in
// the same engine call.
void CommandBuffer::Blit(RenderTargetIdentifier source, RenderTargetIdentifier destination)
{
    INTERNAL_CALL_Blit(this, source, destination, nullptr, -1);
}

// Draws the source into the destination through one pass of the material. The tests use pass 0 of
// an inverting shader, which turns red (255, 0, 0) into cyan (0, 255, 255).
void CommandBuffer::Blit(RenderTargetIdentifier source, RenderTargetIdentifier destination,
                         OrvexEngine::Object* material, std::int32_t pass)
{
    INTERNAL_CALL_Blit(this, source, destination, material, pass);
}

// Source and destination have the same type and stand side by side, so their order has to match in
// the parameters, the signature and the call.
void CommandBuffer::INTERNAL_CALL_Blit(CommandBuffer* self, RenderTargetIdentifier& source,
                                       RenderTargetIdentifier& destination, OrvexEngine::Object* material,
                                       std::int32_t pass)
{
    static Kestro::InternalCall<void(Kestro::Object*, RenderTargetIdentifier&, RenderTargetIdentifier&, Kestro::Object*,
                                     std::int32_t)>
        s_Call("OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_Blit(OrvexEngine.Rendering.CommandBuffer,"
               "OrvexEngine.Rendering.RenderTargetIdentifier&,OrvexEngine.Rendering.RenderTargetIdentifier&,"
               "OrvexEngine.Material,System.Int32)");
    s_Call(self, source, destination, material, pass);
}

// The depth flag comes before the colour flag, yet the colour value comes before the depth value.
// Two bools in a row convert silently when swapped, so keep this order down to the engine call.
void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
{
    INTERNAL_CALL_ClearRenderTarget(this, clearDepth, clearColor, backgroundColor, depth);
}

void CommandBuffer::INTERNAL_CALL_ClearRenderTarget(CommandBuffer* self, bool clearDepth, bool clearColor,
                                                    Color& backgroundColor, float depth)
{
    static Kestro::InternalCall<void(Kestro::Object*, bool, bool, Color&, float)> s_Call(
        "OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_ClearRenderTarget(OrvexEngine.Rendering.CommandBuffer,"
        "System.Boolean,System.Boolean,OrvexEngine.Color&,System.Single)");
    s_Call(self, clearDepth, clearColor, backgroundColor, depth);
}

// Records a request for a temporary target under nameID, which later commands use to refer to it.
// Filter, format and read-write mode arrive as plain integers, though the signature names their
// enum types. With so many integers in a row the compiler cannot catch a wrong order. A temporary
// still held when the camera has finished goes back to the pool.
void CommandBuffer::GetTemporaryRT(std::int32_t nameID, std::int32_t width, std::int32_t height,
                                   std::int32_t depthBuffer, std::int32_t filter, std::int32_t format,
                                   std::int32_t readWrite, std::int32_t antiAliasing)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t, std::int32_t, std::int32_t)>
        s_Call("OrvexEngine.Rendering.CommandBuffer::GetTemporaryRT(System.Int32,System.Int32,System.Int32,"
               "System.Int32,OrvexEngine.FilterMode,OrvexEngine.RenderTextureFormat,"
               "OrvexEngine.RenderTextureReadWrite,System.Int32)");
    s_Call(this, nameID, width, height, depthBuffer, filter, format, readWrite, antiAliasing);
}

// Takes the same ID that was given to GetTemporaryRT. Calling it on a disposed buffer raises a
// NullReferenceException.
void CommandBuffer::ReleaseTemporaryRT(std::int32_t nameID)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Rendering.CommandBuffer::ReleaseTemporaryRT(System.Int32)");
    s_Call(this, nameID);
}

// Records the assignment instead of making it now, so the value takes effect when the buffer runs.
// The ID is that of a shader property name, such as the one FastPropertyName gives for "_Fade".
void CommandBuffer::SetGlobalFloat(std::int32_t nameID, float value)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, float)> s_Call(
        "OrvexEngine.Rendering.CommandBuffer::SetGlobalFloat(System.Int32,System.Single)");
    s_Call(this, nameID, value);
}

// The by-value parameter gives the engine call a local copy to refer to, as with the matrix in
// DrawMesh.
void CommandBuffer::SetGlobalVector(std::int32_t nameID, Vector4 value)
{
    INTERNAL_CALL_SetGlobalVector(this, nameID, value);
}

void CommandBuffer::INTERNAL_CALL_SetGlobalVector(CommandBuffer* self, std::int32_t nameID, Vector4& value)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, Vector4&)> s_Call(
        "OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalVector(OrvexEngine.Rendering.CommandBuffer,"
        "System.Int32,OrvexEngine.Vector4&)");
    s_Call(self, nameID, value);
}

void CommandBuffer::SetGlobalMatrix(std::int32_t nameID, Matrix4x4 value)
{
    INTERNAL_CALL_SetGlobalMatrix(this, nameID, value);
}

void CommandBuffer::INTERNAL_CALL_SetGlobalMatrix(CommandBuffer* self, std::int32_t nameID, Matrix4x4& value)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, Matrix4x4&)> s_Call(
        "OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalMatrix(OrvexEngine.Rendering.CommandBuffer,"
        "System.Int32,OrvexEngine.Matrix4x4&)");
    s_Call(self, nameID, value);
}

// Takes an identifier instead of a texture, so a temporary that exists just while the buffer runs
// can be bound by its name ID.
void CommandBuffer::SetGlobalTexture(std::int32_t nameID, RenderTargetIdentifier texture)
{
    INTERNAL_CALL_SetGlobalTexture(this, nameID, texture);
}

void CommandBuffer::INTERNAL_CALL_SetGlobalTexture(CommandBuffer* self, std::int32_t nameID,
                                                   RenderTargetIdentifier& texture)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, RenderTargetIdentifier&)> s_Call(
        "OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalTexture(OrvexEngine.Rendering.CommandBuffer,"
        "System.Int32,OrvexEngine.Rendering.RenderTargetIdentifier&)");
    s_Call(self, nameID, texture);
}

// Both arguments are 32-bit integers, the callback first and the event second, so a swap would
// compile unnoticed.
void CommandBuffer::IssuePluginEvent(std::int32_t callbackID, std::int32_t eventID)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, std::int32_t)> s_Call(
        "OrvexEngine.Rendering.CommandBuffer::IssuePluginEvent(System.Int32,System.Int32)");
    s_Call(this, callbackID, eventID);
}
} // namespace Rendering
} // namespace OrvexEngine

// Fills in the assembly and namespace shared by the three registrations below. It is undefined at
// the end so that the short name stays local to them.
#define ORVEX_ENGINE_RENDERING_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine.Rendering", name)

ORVEX_ENGINE_RENDERING_CLASS(OrvexEngine::Rendering::BuiltinRenderTextureType, void, "BuiltinRenderTextureType")
{
    using OrvexEngine::Rendering::BuiltinRenderTextureType;
    // Pairs each enum value with the name managed code sees. The strings are written by hand, so a
    // value added to the enum also needs a row here to be registered.
    static const std::pair<const char*, BuiltinRenderTextureType> kTypes[] = {
        {"None", BuiltinRenderTextureType::None},
        {"CurrentActive", BuiltinRenderTextureType::CurrentActive},
        {"CameraTarget", BuiltinRenderTextureType::CameraTarget},
        {"Depth", BuiltinRenderTextureType::Depth},
        {"DepthNormals", BuiltinRenderTextureType::DepthNormals},
        {"ResolvedDepth", BuiltinRenderTextureType::ResolvedDepth},
        {"PrepassNormalsSpec", BuiltinRenderTextureType::PrepassNormalsSpec},
        {"PrepassLight", BuiltinRenderTextureType::PrepassLight},
        {"GBuffer0", BuiltinRenderTextureType::GBuffer0},
        {"GBuffer1", BuiltinRenderTextureType::GBuffer1},
        {"GBuffer2", BuiltinRenderTextureType::GBuffer2},
        {"GBuffer3", BuiltinRenderTextureType::GBuffer3},
        {"Reflections", BuiltinRenderTextureType::Reflections},
    };
    for (const auto& [name, value] : kTypes)
        c.Value(name, value);
}

ORVEX_ENGINE_RENDERING_CLASS(OrvexEngine::Rendering::RenderTargetIdentifier, void, "RenderTargetIdentifier")
{
    using OrvexEngine::Rendering::BuiltinRenderTextureType;
    using OrvexEngine::Rendering::RenderTargetIdentifier;
    // The fields are registered because they make up the 12 bytes the engine reads, and marked
    // private so that scripts go through the conversions instead.
    c.Field("m_InstanceID", &RenderTargetIdentifier::m_InstanceID, Kestro::kFieldPrivate);
    c.Field("m_Type", &RenderTargetIdentifier::m_Type, Kestro::kFieldPrivate);
    c.Field("m_NameID", &RenderTargetIdentifier::m_NameID, Kestro::kFieldPrivate);
    // Three conversions share one managed name and differ by parameter: a built-in type, a name ID
    // or an object. Each cast picks one overload, since the bare function name would be ambiguous
    // as a template argument.
    c.Method<static_cast<RenderTargetIdentifier (*)(BuiltinRenderTextureType)>(&RenderTargetIdentifier::op_Implicit)>(
        "op_Implicit");
    c.Method<static_cast<RenderTargetIdentifier (*)(std::int32_t)>(&RenderTargetIdentifier::op_Implicit)>(
        "op_Implicit");
    c.Method<static_cast<RenderTargetIdentifier (*)(OrvexEngine::Object*)>(&RenderTargetIdentifier::op_Implicit)>(
        "op_Implicit");
}

ORVEX_ENGINE_RENDERING_CLASS(OrvexEngine::Rendering::CommandBuffer, Kestro::Object, "CommandBuffer")
{
    using OrvexEngine::Object;
    using OrvexEngine::Rendering::CommandBuffer;
    using OrvexEngine::Rendering::RenderTargetIdentifier;
    // Used for the methods that scripts should not call themselves: the record's creation and
    // release, and the by-reference forwarders.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    // Managed code knows this field as m_Ptr, while the C++ member has another name. Renaming the
    // member leaves the managed name as it is.
    c.Field("m_Ptr", &CommandBuffer::m_NativeRecord, Kestro::kFieldAssembly);
    c.Constructor<&CommandBuffer::Ctor>();
    c.Finalizer<&CommandBuffer::Finalize>();
    c.Method<&CommandBuffer::Dispose>("Dispose");
    c.Method<&CommandBuffer::Release>("Release");
    c.Method<&CommandBuffer::get_name>("get_name");
    c.Method<&CommandBuffer::set_name>("set_name");
    c.Method<&CommandBuffer::get_sizeInBytes>("get_sizeInBytes");
    c.Method<&CommandBuffer::Clear>("Clear");
    c.Method<&CommandBuffer::DrawMesh>("DrawMesh");
    c.Method<&CommandBuffer::DrawRenderer>("DrawRenderer");
    c.Method<&CommandBuffer::SetRenderTarget>("SetRenderTarget");
    // Blit is overloaded, so each version is cast to its exact member function type before being
    // registered under the shared name.
    c.Method<static_cast<void (CommandBuffer::*)(RenderTargetIdentifier, RenderTargetIdentifier)>(
        &CommandBuffer::Blit)>("Blit");
    c.Method<static_cast<void (CommandBuffer::*)(RenderTargetIdentifier, RenderTargetIdentifier, Object*,
                                                 std::int32_t)>(&CommandBuffer::Blit)>("Blit");
    c.Method<&CommandBuffer::ClearRenderTarget>("ClearRenderTarget");
    c.Method<&CommandBuffer::GetTemporaryRT>("GetTemporaryRT");
    c.Method<&CommandBuffer::ReleaseTemporaryRT>("ReleaseTemporaryRT");
    c.Method<&CommandBuffer::SetGlobalFloat>("SetGlobalFloat");
    c.Method<&CommandBuffer::SetGlobalVector>("SetGlobalVector");
    c.Method<&CommandBuffer::SetGlobalMatrix>("SetGlobalMatrix");
    c.Method<&CommandBuffer::SetGlobalTexture>("SetGlobalTexture");
    c.Method<&CommandBuffer::IssuePluginEvent>("IssuePluginEvent");
    // InitBuffer and FinalizeBuffer are instance methods and ReleaseBuffer is static. The
    // registration takes its signature from the function pointer, so a change of that kind above
    // also changes what is registered here.
    c.Method<&CommandBuffer::InitBuffer>("InitBuffer", kPrivate);
    c.Method<&CommandBuffer::ReleaseBuffer>("ReleaseBuffer", kPrivate);
    c.Method<&CommandBuffer::FinalizeBuffer>("FinalizeBuffer", kPrivate);
    c.Method<&CommandBuffer::INTERNAL_CALL_DrawMesh>("INTERNAL_CALL_DrawMesh", kPrivate);
    c.Method<&CommandBuffer::INTERNAL_CALL_SetRenderTarget>("INTERNAL_CALL_SetRenderTarget", kPrivate);
    c.Method<&CommandBuffer::INTERNAL_CALL_Blit>("INTERNAL_CALL_Blit", kPrivate);
    c.Method<&CommandBuffer::INTERNAL_CALL_ClearRenderTarget>("INTERNAL_CALL_ClearRenderTarget", kPrivate);
    c.Method<&CommandBuffer::INTERNAL_CALL_SetGlobalVector>("INTERNAL_CALL_SetGlobalVector", kPrivate);
    c.Method<&CommandBuffer::INTERNAL_CALL_SetGlobalMatrix>("INTERNAL_CALL_SetGlobalMatrix", kPrivate);
    c.Method<&CommandBuffer::INTERNAL_CALL_SetGlobalTexture>("INTERNAL_CALL_SetGlobalTexture", kPrivate);
}
#undef ORVEX_ENGINE_RENDERING_CLASS
