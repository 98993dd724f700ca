#pragma once
// StateSprites: the sprites a selectable control swaps in for its highlighted, pressed and
// disabled looks. Two records are equal when each of the three is the same engine object (two
// missing or destroyed sprites count as the same).
//   StateSprites sprites{};  sprites.set_pressedSprite(pressed);

#include "Scripts/Engine/Renderers/Renderers.h"

namespace OrvexEngine
{
namespace UI
{
struct StateSprites
{
    Sprite* m_HighlightedSprite;
    Sprite* m_PressedSprite;
    Sprite* m_DisabledSprite;

    Sprite* get_highlightedSprite() { return m_HighlightedSprite; }
    void set_highlightedSprite(Sprite* value) { m_HighlightedSprite = value; }
    Sprite* get_pressedSprite() { return m_PressedSprite; }
    void set_pressedSprite(Sprite* value) { m_PressedSprite = value; }
    Sprite* get_disabledSprite() { return m_DisabledSprite; }
    void set_disabledSprite(Sprite* value) { m_DisabledSprite = value; }

    bool Equals(StateSprites other);
};
} // namespace UI
} // namespace OrvexEngine
