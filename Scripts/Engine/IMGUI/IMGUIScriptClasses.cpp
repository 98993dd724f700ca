/*
 * Gives the script classes Event, GUIStyle and GUIStyleState their constructors and finalizers,
 * and registers them and GUIContent under OrvexEngine.dll. A constructor goes through the class's
 * Init internal call, which puts a new engine record into the object's m_NativeRecord. The
 * finalizer takes that record out again and passes it on for release on the main thread.
 */
#include "Scripts/Engine/IMGUI/IMGUIScriptClasses.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Scripts/Engine/IMGUI/OrvexEngineIMGUIBindings.h"

namespace OrvexEngine
{
void Event::Ctor()
{
    CtorDisplay(0);
}

void Event::CtorDisplay(std::int32_t displayIndex)
{
    // The static is built on the first call and reused by later ones. The name here carries the
    // parameter list, while the registration in the bindings uses the plain name Event::Init.
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Init("OrvexEngine.Event::Init(System.Int32)");
    s_Init(this, displayIndex);
}

void Event::Finalize()
{
    // The record leaves the object here, before the release is handed over, so the release works
    // on the bare record and does not need the object being finalized.
    ReleaseNativeRecordOnMainThread(&ReleaseEventRecord, TakeNativeRecord(this));
}

void GUIStyle::Ctor()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Init("OrvexEngine.GUIStyle::Init()");
    s_Init(this);
}

void GUIStyle::Finalize()
{
    ReleaseNativeRecordOnMainThread(&ReleaseStyleRecord, TakeNativeRecord(this));
}

void GUIStyleState::Ctor()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Init("OrvexEngine.GUIStyleState::Init()");
    s_Init(this);
}

void GUIStyleState::Finalize()
{
    ReleaseNativeRecordOnMainThread(&ReleaseStyleStateRecord, TakeNativeRecord(this));
}
} // namespace OrvexEngine

#define ORVEX_ENGINE_GUI_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::Event, Kestro::Object, "Event")
{
    c.Field("m_Ptr", &OrvexEngine::Event::m_NativeRecord, Kestro::kFieldAssembly);
    c.Constructor<&OrvexEngine::Event::Ctor>();
    c.Constructor<&OrvexEngine::Event::CtorDisplay>();
    c.Finalizer<&OrvexEngine::Event::Finalize>();
}

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUIStyle, Kestro::Object, "GUIStyle")
{
    c.Field("m_Ptr", &OrvexEngine::GUIStyle::m_NativeRecord, Kestro::kFieldAssembly);
    c.Constructor<&OrvexEngine::GUIStyle::Ctor>();
    c.Finalizer<&OrvexEngine::GUIStyle::Finalize>();
}

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUIStyleState, Kestro::Object, "GUIStyleState")
{
    c.Field("m_Ptr", &OrvexEngine::GUIStyleState::m_NativeRecord, Kestro::kFieldAssembly);
    c.Field("m_SourceStyle", &OrvexEngine::GUIStyleState::m_SourceStyle, Kestro::kFieldAssembly);
    c.Field("m_SourceIndex", &OrvexEngine::GUIStyleState::m_SourceIndex, Kestro::kFieldAssembly);
    c.Constructor<&OrvexEngine::GUIStyleState::Ctor>();
    c.Finalizer<&OrvexEngine::GUIStyleState::Finalize>();
}

// A content holds no engine record and so has no finalizer; ConvertContent copies its fields into
// a native record when a call needs them.
ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUIContent, Kestro::Object, "GUIContent")
{
    c.Field("m_Text", &OrvexEngine::GUIContent::m_Text, Kestro::kFieldPrivate);
    c.Field("m_Image", &OrvexEngine::GUIContent::m_Image, Kestro::kFieldPrivate);
    c.Field("m_Tooltip", &OrvexEngine::GUIContent::m_Tooltip, Kestro::kFieldPrivate);
}
