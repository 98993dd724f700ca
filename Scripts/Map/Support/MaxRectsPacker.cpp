/*
 * Registers the packer and its two helper types with the scripting runtime, then implements
 * placing and releasing rectangles. Search scores a size against the free list without changing
 * anything; PlaceRect then updates both lists, and Insert and InsertAll join the two steps.
 * PlaceRect cuts the placed area out of each free rectangle it overlaps and prunes the list, so a
 * later search sees only space that is still open. Rectangles are stored as floats, but the
 * fitting and splitting arithmetic runs on ints. The lists must exist before Init, which the
 * constructor sees to.
 */
#include "Scripts/Map/Support/MaxRectsPacker.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Map/MapImage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

KESTRO_CLASS(OrvexSlippyMap::FreeRectChoice, void, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "FreeRectChoice")
{
    using Choice = OrvexSlippyMap::FreeRectChoice;
    c.Value("BestShortSideFit", Choice::BestShortSideFit);
    c.Value("BestLongSideFit", Choice::BestLongSideFit);
    c.Value("BestAreaFit", Choice::BestAreaFit);
    c.Value("BottomLeftRule", Choice::BottomLeftRule);
    c.Value("ContactPointRule", Choice::ContactPointRule);
}

KESTRO_CLASS(OrvexSlippyMap::RectSize, void, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace, "RectSize")
{
    c.Field("width", &OrvexSlippyMap::RectSize::width);
    c.Field("height", &OrvexSlippyMap::RectSize::height);
}

KESTRO_CLASS(OrvexSlippyMap::MaxRectsPacker, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "MaxRectsPacker")
{
    using Packer = OrvexSlippyMap::MaxRectsPacker;
    c.Field("binWidth", &Packer::m_BinWidth);
    c.Field("binHeight", &Packer::m_BinHeight);
    c.Field("allowRotations", &Packer::m_AllowRotations);
    c.Field("usedRectangles", &Packer::m_UsedRectangles);
    c.Field("freeRectangles", &Packer::m_FreeRectangles);
    c.Constructor<&Packer::Ctor>();
    c.Method<&Packer::Init>("Init");
    c.Method<&Packer::Insert>("Insert");
    // Shares the registered name "Insert" with the single-size method above; the two differ in
    // their parameters.
    c.Method<&Packer::InsertAll>("Insert");
    c.Method<&Packer::Release>("Release");
    c.Method<&Packer::Occupancy>("Occupancy");
}

namespace OrvexSlippyMap
{
namespace MaxRectsPackerImpl
{
using OrvexEngine::Rect;

// A rectangle's edges as whole numbers (the floats truncated).
struct Box
{
    int x, y, width, height;
};

// Casting drops the fraction. Rectangles built by MakeRect come back unchanged as long as their
// values stay within the 2^24 range in which a float holds every whole number.
Box Truncated(const Rect& rect)
{
    return Box{static_cast<int>(rect.m_XMin), static_cast<int>(rect.m_YMin), static_cast<int>(rect.m_Width),
               static_cast<int>(rect.m_Height)};
}

Rect MakeRect(int x, int y, int width, int height)
{
    return Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height)};
}

// Length shared by the intervals a1..a2 and b1..b2, 0 when they are apart. For 0..10 and 4..7 it
// is 7 - 4 = 3; intervals that meet in one point pass the test but subtract to 0.
int CommonInterval(int a1, int a2, int b1, int b2)
{
    if (a2 < b1 || b2 < a1)
        return 0;
    return std::min(a2, b2) - std::max(a1, b1);
}

// The best node for a size under a rule, with its two scores (lower is better, the second breaks
// ties); height 0 and both scores at the maximum when nothing fits.
struct Candidate
{
    Rect node{0, 0, 0, 0};
    int score1 = INT_MAX;
    int score2 = INT_MAX;
};

// Reads the packer's lists and settings through a reference and changes none of them, so a caller
// can score many sizes before it commits to one.
class Search
{
public:
    explicit Search(MaxRectsPacker& packer) : m_Packer(packer) {}

    Candidate Find(int width, int height, FreeRectChoice method)
    {
        Candidate best;
        // Starts below any real contact length, so that a position touching nothing, with contact
        // 0, still counts as a find.
        if (method == FreeRectChoice::ContactPointRule)
            best.score1 = -1; // contact: higher is better while searching
        const std::int32_t count = m_Packer.m_FreeRectangles.Count();
        for (std::int32_t i = 0; i < count; ++i)
        {
            const Box free = Truncated(m_Packer.m_FreeRectangles.GetAt(i));
            if (width <= free.width && height <= free.height)
                Consider(best, free, width, height, method);
            // The turned try passes the sides swapped, so the resulting node has its width and
            // height exchanged. Scores must be strictly better to win, so on a tie the upright
            // try, made first, is kept.
            if (m_Packer.m_AllowRotations && height <= free.width && width <= free.height)
                Consider(best, free, height, width, method);
        }
        if (method == FreeRectChoice::ContactPointRule)
        {
            // As a score to minimise; nothing found keeps both at the maximum.
            best.score1 = best.node.m_Height == 0 ? INT_MAX : -best.score1;
        }
        return best;
    }

private:
    // Scores the size at the free rectangle's lowest x and y corner and replaces best only when it
    // wins. The caller has already checked that the size fits.
    void Consider(Candidate& best, const Box& free, int width, int height, FreeRectChoice method)
    {
        // For a 4 by 6 size in a 10 by 8 free rectangle the leftovers are 6 and 2, so the short
        // side scores 2 and the long side 6.
        const int leftoverX = std::abs(free.width - width);
        const int leftoverY = std::abs(free.height - height);
        const int shortSide = std::min(leftoverX, leftoverY);
        const int longSide = std::max(leftoverX, leftoverY);
        int score1 = 0;
        int score2 = 0;
        bool better = false;
        // A value without a case here leaves better false, so the search would report that nothing
        // fits.
        switch (method)
        {
            case FreeRectChoice::BestShortSideFit:
                score1 = shortSide;
                score2 = longSide;
                better = score1 < best.score1 || (score1 == best.score1 && score2 < best.score2);
                break;
            case FreeRectChoice::BestLongSideFit:
                score1 = longSide;
                score2 = shortSide;
                better = score1 < best.score1 || (score1 == best.score1 && score2 < best.score2);
                break;
            case FreeRectChoice::BestAreaFit:
                // Area left over in the free rectangle: 10 * 8 - 4 * 6 = 56 for the same sizes.
                score1 = free.width * free.height - width * height;
                score2 = shortSide;
                better = score1 < best.score1 || (score1 == best.score1 && score2 < best.score2);
                break;
            case FreeRectChoice::BottomLeftRule:
                // The far y edge the node would have, so low positions win and the smaller x
                // decides between equals.
                score1 = free.y + height;
                score2 = free.x;
                better = score1 < best.score1 || (score1 == best.score1 && score2 < best.score2);
                break;
            case FreeRectChoice::ContactPointRule:
                score1 = ContactLength(free.x, free.y, width, height);
                better = score1 > best.score1;
                break;
        }
        if (better)
        {
            best.node = MakeRect(free.x, free.y, width, height);
            best.score1 = score1;
            best.score2 = score2;
        }
    }

    // Sums the lengths along which a node at this position would touch the bin's border and the
    // placed rectangles. It walks the whole used list for each position tried, so this rule costs
    // more as the bin fills.
    int ContactLength(int x, int y, int width, int height) const
    {
        int score = 0;
        // A node that spans the bin touches both opposite borders but is credited with that side
        // once.
        if (x == 0 || x + width == m_Packer.m_BinWidth)
            score += height;
        if (y == 0 || y + height == m_Packer.m_BinHeight)
            score += width;
        for (OrvexEngine::Rect used : m_Packer.m_UsedRectangles)
        {
            const Box r = Truncated(used);
            // Vertical edges meet here, so the shared length is measured along y; the next test
            // does the same for horizontal edges along x.
            if (r.x == x + width || r.x + r.width == x)
                score += CommonInterval(r.y, r.y + r.height, y, y + height);
            if (r.y == y + height || r.y + r.height == y)
                score += CommonInterval(r.x, r.x + r.width, x, x + width);
        }
        return score;
    }

    MaxRectsPacker& m_Packer;
};

// Shared edges count as contained, so two equal rectangles contain each other; PruneFreeList
// relies on this to drop duplicates.
bool Contains(const Box& outer, const Box& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Adds the parts of the free rectangle the node leaves; false when the node misses it.
bool SplitFreeNode(MaxRectsPacker& packer, const Box& free, const Box& node)
{
    // Touching along an edge is a miss, because no area is shared.
    if (node.x >= free.x + free.width || node.x + node.width <= free.x || node.y >= free.y + free.height ||
        node.y + node.height <= free.y)
        return false;
    // Up to four pieces are added, each as large as possible, so they may overlap one another. A 4
    // by 3 node at the origin of a 10 by 10 free rectangle leaves 10 by 7 at (0, 3) and 6 by 10 at
    // (4, 0).
    if (node.x < free.x + free.width && node.x + node.width > free.x)
    {
        if (node.y > free.y && node.y < free.y + free.height)
            packer.m_FreeRectangles.Add(MakeRect(free.x, free.y, free.width, node.y - free.y));
        if (node.y + node.height < free.y + free.height)
            packer.m_FreeRectangles.Add(
                MakeRect(free.x, node.y + node.height, free.width, free.y + free.height - (node.y + node.height)));
    }
    if (node.y < free.y + free.height && node.y + node.height > free.y)
    {
        if (node.x > free.x && node.x < free.x + free.width)
            packer.m_FreeRectangles.Add(MakeRect(free.x, free.y, node.x - free.x, free.height));
        if (node.x + node.width < free.x + free.width)
            packer.m_FreeRectangles.Add(
                MakeRect(node.x + node.width, free.y, free.x + free.width - (node.x + node.width), free.height));
    }
    return true;
}

// Compares each pair of free rectangles and removes the contained one. Removal goes through a list
// handle, so it acts on the packer's own list.
void PruneFreeList(MaxRectsPacker& packer)
{
    Kestro::ListRef<Rect> free = packer.m_FreeRectangles;
    for (std::int32_t i = 0; i < free.Count(); ++i)
    {
        for (std::int32_t j = i + 1; j < free.Count(); ++j)
        {
            if (Contains(Truncated(free.GetAt(j)), Truncated(free.GetAt(i))))
            {
                free.RemoveAt(i);
                // The next entry has moved into slot i, so the index steps back and the inner loop
                // ends, since the rectangle it was comparing is gone. Of two equal rectangles the
                // later one survives.
                --i;
                break;
            }
            if (Contains(Truncated(free.GetAt(i)), Truncated(free.GetAt(j))))
            {
                free.RemoveAt(j);
                --j;
            }
        }
    }
}

void PlaceRect(MaxRectsPacker& packer, const Rect& node)
{
    const Box placed = Truncated(node);
    // Count is read again on each pass because splitting appends pieces. Those pieces are visited
    // too, but they only border the node, so they are not split again and the loop ends.
    for (std::int32_t i = 0; i < packer.m_FreeRectangles.Count(); ++i)
    {
        if (SplitFreeNode(packer, Truncated(packer.m_FreeRectangles.GetAt(i)), placed))
        {
            // The pieces went to the end of the list, so index i still names the rectangle that
            // was split.
            packer.m_FreeRectangles.RemoveAt(i);
            --i;
        }
    }
    PruneFreeList(packer);
    packer.m_UsedRectangles.Add(node);
}
} // namespace MaxRectsPackerImpl

void MaxRectsPacker::Ctor(std::int32_t width, std::int32_t height, bool allowRotations)
{
    m_UsedRectangles = Kestro::ListRef<OrvexEngine::Rect>::New();
    m_FreeRectangles = Kestro::ListRef<OrvexEngine::Rect>::New();
    Init(width, height, allowRotations);
}

MaxRectsPacker* MaxRectsPacker::New(std::int32_t width, std::int32_t height, bool allowRotations)
{
    auto* packer = static_cast<MaxRectsPacker*>(Kestro::Object::New(Kestro::ClassOf<MaxRectsPacker*>()));
    packer->Ctor(width, height, allowRotations);
    return packer;
}

// Can be called again to reuse a packer. The list objects are kept and emptied, and the free list
// starts as one rectangle covering the whole bin.
void MaxRectsPacker::Init(std::int32_t width, std::int32_t height, bool allowRotations)
{
    m_BinWidth = width;
    m_BinHeight = height;
    m_AllowRotations = allowRotations;
    m_UsedRectangles.Clear();
    m_FreeRectangles.Clear();
    m_FreeRectangles.Add(MaxRectsPackerImpl::MakeRect(0, 0, width, height));
}

// When nothing fits, the bin is left unchanged. With rotations allowed, the returned width and
// height may be exchanged from those asked for.
OrvexEngine::Rect MaxRectsPacker::Insert(std::int32_t width, std::int32_t height, FreeRectChoice method)
{
    const MaxRectsPackerImpl::Candidate best = MaxRectsPackerImpl::Search(*this).Find(width, height, method);
    if (static_cast<int>(best.node.m_Height) == 0)
        return best.node;
    MaxRectsPackerImpl::PlaceRect(*this, best.node);
    return best.node;
}

void MaxRectsPacker::InsertAll(Kestro::ListRef<RectSize> sizes, Kestro::ListRef<OrvexEngine::Rect> placed,
                               FreeRectChoice method)
{
    if (!sizes)
        Kestro::Raise<Kestro::ArgumentNullException>("rects");
    if (!placed)
        Kestro::Raise<Kestro::ArgumentNullException>("dst");
    placed.Clear();
    // Each round places one size. All remaining sizes are scored again because the last placement
    // changed the free list.
    while (sizes.Count() > 0)
    {
        MaxRectsPackerImpl::Candidate best;
        std::int32_t bestIndex = -1;
        for (std::int32_t i = 0; i < sizes.Count(); ++i)
        {
            const RectSize size = sizes.GetAt(i);
            const MaxRectsPackerImpl::Candidate candidate =
                MaxRectsPackerImpl::Search(*this).Find(size.width, size.height, method);
            // In an empty 100 by 100 bin under BestShortSideFit, 50 by 50 scores (50, 50), 30 by
            // 70 scores (30, 70) and 100 by 20 scores (0, 80), so the last goes first. Full ties
            // go to the lower index.
            if (candidate.score1 < best.score1 || (candidate.score1 == best.score1 && candidate.score2 < best.score2))
            {
                best = candidate;
                bestIndex = i;
            }
        }
        // A size that fits nowhere has both scores at INT_MAX and cannot beat the starting
        // candidate, so a round without any fit ends the batch.
        if (bestIndex < 0)
            return;
        MaxRectsPackerImpl::PlaceRect(*this, best.node);
        placed.Add(best.node);
        sizes.RemoveAt(bestIndex);
    }
}

// Finds the rectangle by exact comparison of all four values, so pass it as it was returned by the
// insert. Pruning then drops free rectangles that lie inside the returned space.
void MaxRectsPacker::Release(OrvexEngine::Rect rect)
{
    const std::int32_t count = m_UsedRectangles.Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const OrvexEngine::Rect used = m_UsedRectangles.GetAt(i);
        if (used.m_XMin == rect.m_XMin && used.m_YMin == rect.m_YMin && used.m_Width == rect.m_Width &&
            used.m_Height == rect.m_Height)
        {
            m_UsedRectangles.RemoveAt(i);
            // Stops at the first match: only one entry is given up, and count no longer matches
            // the shortened list.
            break;
        }
    }
    m_FreeRectangles.Add(rect);
    MaxRectsPackerImpl::PruneFreeList(*this);
}

// Computed from the used list on each call, with 64-bit sums so that many large rectangles do not
// overflow an int.
float MaxRectsPacker::Occupancy()
{
    std::int64_t usedArea = 0;
    for (OrvexEngine::Rect used : m_UsedRectangles)
    {
        const MaxRectsPackerImpl::Box box = MaxRectsPackerImpl::Truncated(used);
        usedArea += static_cast<std::int64_t>(box.width) * box.height;
    }
    return static_cast<float>(static_cast<double>(usedArea) /
                              (static_cast<double>(m_BinWidth) * static_cast<double>(m_BinHeight)));
}
} // namespace OrvexSlippyMap
