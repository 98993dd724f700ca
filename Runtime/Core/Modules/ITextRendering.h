#pragma once
// Interface of the text module; the module publishes its TextRenderingModule through SetITextRendering.

namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() = 0;
};

inline ITextRendering::~ITextRendering() = default;
} // namespace TextRendering
