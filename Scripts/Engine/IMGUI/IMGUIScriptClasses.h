#pragma once
// The script classes of the immediate-mode GUI that own an engine record: OrvexEngine.Event (an
// input event), OrvexEngine.GUIStyle (a style) and OrvexEngine.GUIStyleState (a style state: its own
// record, or one inside a style, which it then keeps alive through its style field), and the
// content a control shows, OrvexEngine.GUIContent. The records are reached through their internal
// calls (OrvexEngineIMGUIBindings.cpp), which resolve every record on the engine's side: no
// engine address is ever handed to scripts or taken from them.
//
//   GUIStyle* style = ScriptNew<GUIStyle>();   // Init: a style with the engine's defaults

#include "Platform/Kestro/String.h"
#include "Runtime/Mono/ScriptingWrapper.h"
#include "Scripts/Engine/Textures/Textures.h"

namespace OrvexEngine
{
struct Event : ScriptingRecordWrapper
{
    // A new event of display 0 (type 11).
    void Ctor();
    void CtorDisplay(std::int32_t displayIndex);
    void Finalize();
};

struct GUIStyle : ScriptingRecordWrapper
{
    void Ctor();
    void Finalize();
};

struct GUIStyleState : ScriptingRecordWrapper
{
    // The style whose state this is, null for a state of its own.
    GUIStyle* m_SourceStyle;
    // The state's index in that style (0 to 7).
    std::int32_t m_SourceIndex;

    void Ctor();
    void Finalize();
};

struct GUIContent : Kestro::Object
{
    Kestro::String* m_Text;
    Texture* m_Image;
    Kestro::String* m_Tooltip;
};
} // namespace OrvexEngine
