/*
 * Compares two sets of state sprites and registers the record with the script runtime, along with
 * the older field names its saved data may use.
 */
#include "Scripts/UI/Core/StateSprites.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace UI
{
bool StateSprites::Equals(StateSprites other)
{
    // Comparing raw pointers would tell a destroyed sprite from a null one; op_Equality treats
    // both as none. The first differing pair ends the comparison.
    return Object::op_Equality(m_HighlightedSprite, other.m_HighlightedSprite) &&
           Object::op_Equality(m_PressedSprite, other.m_PressedSprite) &&
           Object::op_Equality(m_DisabledSprite, other.m_DisabledSprite);
}
} // namespace UI
} // namespace OrvexEngine

// The base is void because the struct derives from nothing.
KESTRO_CLASS(OrvexEngine::UI::StateSprites, void, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace,
             "StateSprites")
{
    using OrvexEngine::UI::StateSprites;
    // Both attribute classes are looked up once and shared by the three fields below.
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    auto* formerly = Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>();
    // Without this flag the record would not be saved inside a component that holds it.
    c.Flags(Kestro::kClassSerializable);
    // Older scenes stored the highlighted sprite under either of two names.
    c.Field("m_HighlightedSprite", &StateSprites::m_HighlightedSprite, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "highlightedSprite")
        .AddAttribute(formerly, "m_SelectedSprite");
    c.Field("m_PressedSprite", &StateSprites::m_PressedSprite, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "pressedSprite");
    c.Field("m_DisabledSprite", &StateSprites::m_DisabledSprite, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "disabledSprite");
    c.Method<&StateSprites::get_highlightedSprite>("get_highlightedSprite");
    c.Method<&StateSprites::set_highlightedSprite>("set_highlightedSprite");
    c.Method<&StateSprites::get_pressedSprite>("get_pressedSprite");
    c.Method<&StateSprites::set_pressedSprite>("set_pressedSprite");
    c.Method<&StateSprites::get_disabledSprite>("get_disabledSprite");
    c.Method<&StateSprites::set_disabledSprite>("set_disabledSprite");
    // Equals is an ordinary member in C++; only its registration marks it virtual.
    c.Method<&StateSprites::Equals>("Equals", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
