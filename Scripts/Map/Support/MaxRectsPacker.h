#pragma once
// Places rectangles into a fixed-size bin without overlap by the maximal-rectangles method: it
// keeps the placed rectangles and a list of maximal free rectangles, puts each new rectangle into
// the free rectangle a scoring rule likes best, splits every free rectangle the placement overlaps
// and drops free rectangles that others contain. For texture atlases and the like.
//
//   MaxRectsPacker* packer = MaxRectsPacker::New(512, 512, true);
//   Rect placed = packer->Insert(100, 40, FreeRectChoice::BestShortSideFit);  // height 0: no room

#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/Shapes.h"

#include <cstdint>

namespace OrvexSlippyMap
{
enum class FreeRectChoice : std::int32_t
{
    BestShortSideFit = 0,
    BestLongSideFit = 1,
    BestAreaFit = 2,
    BottomLeftRule = 3,
    ContactPointRule = 4,
};

// A width and height to place (the batch insert's input).
struct RectSize
{
    std::int32_t width;
    std::int32_t height;
};

struct MaxRectsPacker : Kestro::Object
{
    std::int32_t m_BinWidth;
    std::int32_t m_BinHeight;
    bool m_AllowRotations;
    Kestro::ListRef<OrvexEngine::Rect> m_UsedRectangles;
    Kestro::ListRef<OrvexEngine::Rect> m_FreeRectangles;

    void Ctor(std::int32_t width, std::int32_t height, bool allowRotations);
    static MaxRectsPacker* New(std::int32_t width, std::int32_t height, bool allowRotations);

    // Empties the bin and gives it the size.
    void Init(std::int32_t width, std::int32_t height, bool allowRotations);
    // The placed rectangle, or one of height 0 when it fits nowhere.
    OrvexEngine::Rect Insert(std::int32_t width, std::int32_t height, FreeRectChoice method);
    // Places as many of the sizes as fit, the best-scoring first: the placed ones go to the output
    // (cleared first) in placement order and leave the input; those that do not fit stay.
    void InsertAll(Kestro::ListRef<RectSize> sizes, Kestro::ListRef<OrvexEngine::Rect> placed, FreeRectChoice method);
    // Gives a placed rectangle's space back.
    void Release(OrvexEngine::Rect rect);
    // The placed area over the bin's area.
    float Occupancy();

    Kestro::ListRef<OrvexEngine::Rect> get_UsedRectangles() { return m_UsedRectangles; }
    Kestro::ListRef<OrvexEngine::Rect> get_FreeRectangles() { return m_FreeRectangles; }
};
} // namespace OrvexSlippyMap
