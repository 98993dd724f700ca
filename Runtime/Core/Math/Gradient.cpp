/*
 * Sets up the default gradient and repairs key counts after reading, so that code walking the keys
 * finds between 2 and 8 of each kind.
 */
#include "Runtime/Core/Math/Gradient.h"

#include <new>

Gradient::Gradient()
    : m_Keys{ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)}, m_ColorTime{0, 65535},
      m_AlphaTime{0, 65535}, m_NumColorKeys(kMinKeys), m_NumAlphaKeys(kMinKeys)
{
}

void Gradient::Construct(void* memory)
{
    new (memory) Gradient();
}

void Gradient::FixUpAfterRead()
{
    if (m_NumColorKeys < kMinKeys)
    {
        m_NumColorKeys = kMinKeys;
        // Only rgb is copied, because the alpha of the same element belongs to alpha key 1, which
        // may be valid. With a count of 0, key 0 still supplies the colour.
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTime[0] = 0;
        m_ColorTime[1] = 65535;
    }
    if (m_NumAlphaKeys < kMinKeys)
    {
        m_NumAlphaKeys = kMinKeys;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTime[0] = 0;
        m_AlphaTime[1] = 65535;
    }
    // Counts beyond the arrays would let readers of the keys run past them.
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
}
