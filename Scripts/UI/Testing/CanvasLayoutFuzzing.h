#pragma once
// Test support of the canvas fuzz target: bytes read as a small UI hierarchy on real rect transforms
// (layout groups, layout elements, both fitters, images of every kind with sprites, rich texts)
// whose numbers are often the extreme ones (0, -0, negative, tiny, huge, NaN, infinities), laid out
// and rebuilt, their meshes made, and their rects depth-sorted and batched as the canvas would.
// The fuzz target and the replay of its seeds run one input each through the same harness:
//   CanvasLayoutFuzz::Harness harness;  harness.Start();
//   harness.Run(data, size);             // any bytes: the rects and vertices it made
//   harness.Stop();

#include "Runtime/Renderers/Sprite.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/Image/Image.h"
#include "Scripts/UI/Layout/LayoutFitters.h"
#include "Scripts/UI/Layout/LayoutGroups.h"
#include "Scripts/UI/Layout/RectLayout.h"
#include "Scripts/UI/Testing/CanvasStandIns.h"
#include "Scripts/UI/Testing/RectTransformStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Scripts/UI/Testing/UITextSupport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace CanvasLayoutFuzz
{
// The input as a stream of choices; past its end every read gives 0.
class Reader
{
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader.
    Reader(const std::uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    std::uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    // Takes one byte when count is positive and none otherwise, so a count above 256 would leave
    // its upper values out of reach. Byte 250 with count 12 gives 250 % 12 = 10.
    std::int32_t Below(std::int32_t count) { return count <= 0 ? 0 : static_cast<std::int32_t>(Byte()) % count; }
    bool Flag() { return (Byte() & 1) != 0; }
    float RawFloat()
    {
        // The bytes are put together lowest first by shifts, so a seed means the same float
        // whatever the machine's byte order: 00 00 80 3F gives 1.0.
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        float value;
        // memcpy moves the bit pattern into the float without breaking the aliasing rules, and NaN
        // patterns are let through.
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // Mostly a plain size or an extreme number; sometimes any bit pattern.
    float Number()
    {
        // 2147483648 is one more than the largest 32-bit signed integer, so converting it to one
        // is out of range. The last three fail or pass comparisons in ways plain sizes do not.
        static const float kExtremes[] = {0.0F,
                                          -0.0F,
                                          -3.0F,
                                          1e-30F,
                                          1e30F,
                                          2147483648.0F,
                                          std::numeric_limits<float>::quiet_NaN(),
                                          std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity()};
        // Bytes 0 to 8 pick from the table, 9 to 15 read four more bytes as a raw float, and 16 to
        // 255 give 0 to 956 in steps of 4: byte 41 gives (41 - 16) * 4 = 100. An exhausted input
        // yields 0.
        const std::uint8_t choice = Byte();
        if (choice < 9)
            return kExtremes[choice];
        if (choice < 16)
            return RawFloat();
        return static_cast<float>(choice - 16) * 4.0F;
    }
    // A fraction for anchors and pivots, or an extreme number.
    float Fraction()
    {
        // Below 200 the result is one of 0, 0.25, 0.5, 0.75 and 1: byte 7 gives 7 % 5 = 2, so 0.5.
        // From 200 up a further byte is read through Number.
        const std::uint8_t choice = Byte();
        return choice < 200 ? static_cast<float>(choice % 5) * 0.25F : Number();
    }
    OrvexEngine::Vector2 Vector(bool fraction)
    {
        // Two statements fix that x is read before y; as arguments of one call their order would
        // be left to the compiler.
        const float x = fraction ? Fraction() : Number();
        const float y = fraction ? Fraction() : Number();
        return OrvexEngine::Vector2{x, y};
    }
    std::string Markup()
    {
        // Tags come in fragments, so pieces can join into a whole tag ("<size=", "12", ">") or
        // leave it cut off, unclosed or wrongly nested. The numbers include values too long for 32
        // bits and words in place of digits.
        static const char* const kPieces[] = {
            "a",      "b c",     "\n",           "<b>",          "</b>",        "<i>",     "</i>",
            "<size=", "</size>", "<color=#f00>", "</color>",     "<quad size=", " width=", " height=",
            " x=",    ">",       "2147483647",   "99999999999",  "1e30",        "nan",     "inf",
            "-1",     "0",       "12",           "<material=9>", "</material>"};
        std::string text;
        // At most 23 pieces; an exhausted input gives 0 and so an empty text.
        const std::int32_t pieces = Below(24);
        for (std::int32_t i = 0; i < pieces; ++i)
            text += kPieces[Below(static_cast<std::int32_t>(sizeof(kPieces) / sizeof(kPieces[0])))];
        return text;
    }

private:
    const std::uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// Uses the frame test's fixture outside a test run: Start and Stop call its SetUp and TearDown by
// hand. What Run creates is released by Clear, except for its own locals.
class Harness : public UIFrameTest
{
public:
    // Does nothing, since the work is started through Run.
    void TestBody() override {}

    void Start()
    {
        // The fixture is set up first, as the registrations that follow build on it.
        UIFrameTest::SetUp();
        RectTransformStandIns::Register();
        // The test canvas is a script component: the engine canvas's value is the input's, held as
        // the canvas holds it (at least 0.0001, NaN ignored).
        UITestSupport::Replace("OrvexEngine.Canvas::get_referencePixelsPerUnit()", &ReferencePixelsPerUnit);
    }

    void Stop()
    {
        // Objects go first, while the fixture is still up; TearDown comes last.
        Clear();
        if (OrvexEngine::UI::Graphic::s_SharedMesh != nullptr)
            OrvexEngine::Object::DestroyImmediate(OrvexEngine::UI::Graphic::s_SharedMesh);
        // The static pointer would outlive the destroyed mesh, so it is reset for whoever uses the
        // graphics next.
        OrvexEngine::UI::Graphic::s_SharedMesh = nullptr;
        UIFrameTest::TearDown();
    }

    // What one input made: its rects (the canvas's among them) and the vertices of its meshes.
    struct Outcome
    {
        size_t rects = 0;
        std::int32_t vertices = 0;
    };

    Outcome Run(const std::uint8_t* data, size_t size)
    {
        using namespace OrvexEngine::UI;
        Reader in(data, size);
        UITestScripts::CanvasStandIn canvas;
        canvas.m_AddsRenderers = true;
        UITextSupport::TestFonts fonts;
        OrvexEngine::Font* font = TableFont(fonts);
        std::vector<OrvexEngine::RectTransform*> rects;
        std::vector<Graphic*> graphics;

        OrvexEngine::GameObject* root = Make("canvas");
        Add<UITestScripts::TestCanvas>(root)->m_ScaleFactor = in.Number();
        const float reference = in.Number();
        // NaN is tested first because std::max would return it: a comparison with NaN is false,
        // and the first argument wins. A value of -3 becomes 0.0001, while infinity stays.
        s_ReferencePixelsPerUnit = std::isnan(reference) ? 100.0F : std::max(reference, 0.0001F);
        rects.push_back(AddRect(root));
        RectLayout::SetSizeDelta(rects[0], in.Vector(false));

        // Between 1 and 12 nodes, which makes 2 to 13 rects with the canvas.
        const std::int32_t count = 1 + in.Below(12);
        for (std::int32_t i = 0; i < count; ++i)
        {
            // The parent is drawn from the rects made so far, so the result is a tree without
            // cycles. With 3 rects, byte 7 gives index 1, the first node.
            OrvexEngine::GameObject* parent = rects[size_t(in.Below(std::int32_t(rects.size())))]->get_gameObject();
            OrvexEngine::GameObject* gameObject = Make("node", parent);
            OrvexEngine::RectTransform* rect = AddRect(gameObject);
            rects.push_back(rect);
            // Minimum and maximum anchors are drawn independently, so a maximum may lie below its
            // minimum.
            RectLayout::SetAnchorMin(rect, in.Vector(true));
            RectLayout::SetAnchorMax(rect, in.Vector(true));
            RectLayout::SetPivot(rect, in.Vector(true));
            RectLayout::SetSizeDelta(rect, in.Vector(false));
            RectLayout::SetAnchoredPosition(rect, in.Vector(false));
            // Low bits choose the components, and they may combine: 21 = 16 + 4 + 1 gives a group,
            // a content size fitter and an image. A node gets one graphic at most; with both 16
            // and 32 set it is the image.
            const std::uint8_t parts = in.Byte();
            if (parts & 1)
                AddGroup(in, gameObject);
            if (parts & 2)
                AddElement(in, gameObject);
            if (parts & 4)
            {
                ContentSizeFitter* fitter = Add<ContentSizeFitter>(gameObject);
                fitter->set_horizontalFit(static_cast<SizeFit>(in.Below(3)));
                fitter->set_verticalFit(static_cast<SizeFit>(in.Below(3)));
            }
            if (parts & 8)
            {
                AspectRatioFitter* fitter = Add<AspectRatioFitter>(gameObject);
                // Writing the field directly brings in a ratio that has not passed through the
                // setter, so the layout meets both kinds.
                if (in.Flag())
                    fitter->m_AspectRatio = in.Number(); // as stored
                else
                    fitter->set_aspectRatio(in.Number());
                fitter->set_aspectRule(static_cast<AspectRule>(in.Below(5)));
            }
            if (parts & 16)
                graphics.push_back(AddImage(in, gameObject));
            else if (parts & 32)
                graphics.push_back(AddText(in, gameObject, font));
        }

        // The layout, then the graphics on the rects it gave (the canvas stand-in keeps them).
        RectTransformStandIns::RunRebuilds();
        for (OrvexEngine::RectTransform* rect : rects)
        {
            const Rectf r = RectTransformStandIns::Native(rect)->GetRect();
            canvas.SetRect(rect, OrvexEngine::Rect{r.x, r.y, r.width, r.height});
        }
        VertexHelper* helper = VertexHelper::New();
        Outcome outcome;
        outcome.rects = rects.size();
        for (Graphic* graphic : graphics)
        {
            // The vertex count is read straight after the graphic has filled the shared helper,
            // before the next one uses it.
            graphic->OnPopulateMesh(helper);
            outcome.vertices += helper->get_currentVertCount();
            graphic->MarkAllDirty();
        }
        RectTransformStandIns::RunRebuilds();
        // Has to run before Clear, because it reads the native rects of objects that Clear
        // destroys.
        SortAndBatch(in, rects);
        Clear();
        return outcome;
    }

private:
    // Static because the replacement below is installed as a plain function pointer and has no
    // harness to ask.
    inline static float s_ReferencePixelsPerUnit = 100.0F;
    static float ReferencePixelsPerUnit(Kestro::Object*) { return s_ReferencePixelsPerUnit; }

    // When AddComponent gives null, the object's present transform is returned. That cast is
    // unchecked, so the transform must already be a rect transform.
    static OrvexEngine::RectTransform* AddRect(OrvexEngine::GameObject* gameObject)
    {
        auto* rect = gameObject->AddComponent<OrvexEngine::RectTransform>();
        return rect != nullptr ? rect : static_cast<OrvexEngine::RectTransform*>(gameObject->get_transform());
    }

    void AddGroup(Reader& in, OrvexEngine::GameObject* gameObject)
    {
        using namespace OrvexEngine::UI;
        // Values 0 and 1 both lead to a linear group and 2 to a grid, so linear groups come up
        // about twice as often.
        switch (in.Below(3))
        {
            case 0:
            case 1:
            {
                // Both branches are cast to the shared base, since a conditional expression needs
                // one common type.
                LinearLayoutGroup* group = in.Flag()
                                               ? static_cast<LinearLayoutGroup*>(Add<HorizontalLayoutGroup>(gameObject))
                                               : static_cast<LinearLayoutGroup*>(Add<VerticalLayoutGroup>(gameObject));
                group->set_spacing(in.Number());
                group->set_childForceExpandWidth(in.Flag());
                group->set_childForceExpandHeight(in.Flag());
                group->set_childAlignment(in.Below(9));
                break;
            }
            default:
            {
                GridLayoutGroup* grid = Add<GridLayoutGroup>(gameObject);
                grid->set_cellSize(in.Vector(false));
                grid->set_spacing(in.Vector(false));
                grid->set_constraint(static_cast<GridConstraint>(in.Below(3)));
                // Gives 0 to 4, zero included, whichever constraint was chosen.
                grid->set_constraintCount(in.Below(5));
                grid->set_startCorner(static_cast<GridCorner>(in.Below(4)));
                grid->set_startAxis(static_cast<GridFillAxis>(in.Below(2)));
                break;
            }
        }
    }

    static void AddElement(Reader& in, OrvexEngine::GameObject* gameObject)
    {
        OrvexEngine::UI::LayoutElement* element = Add<OrvexEngine::UI::LayoutElement>(gameObject);
        // The six sizes are drawn independently, so a preferred size may be smaller than the
        // minimum or be NaN.
        element->set_minWidth(in.Number());
        element->set_minHeight(in.Number());
        element->set_preferredWidth(in.Number());
        element->set_preferredHeight(in.Number());
        element->set_flexibleWidth(in.Number());
        element->set_flexibleHeight(in.Number());
        // Excluded when the low three bits are zero, one byte value in eight: 16 excludes, 17 does
        // not. An exhausted input excludes too.
        element->set_excludeFromLayout((in.Byte() & 7) == 0);
    }

    OrvexEngine::UI::Graphic* AddImage(Reader& in, OrvexEngine::GameObject* gameObject)
    {
        using namespace OrvexEngine::UI;
        Image* image = Add<Image>(gameObject);
        // With the flag clear the image stays without a sprite, which covers that path as well.
        if (in.Flag())
        {
            ::Sprite* sprite =
                static_cast<::Sprite*>(Object::Produce(ClassID(Sprite), 0, kMemBaseObject, kCreateObjectDefault));
            // Defaults come first, so that the input's rect, border and scale are written over
            // them.
            sprite->InitializeDefaults();
            // The ID is kept and not the pointer, so Clear can look the sprite up and skip one
            // that is already gone.
            m_Sprites.push_back(sprite->GetInstanceID());
            const Rectf rect(in.Number(), in.Number(), in.Number(), in.Number());
            sprite->SetRect(rect);
            sprite->RenderDataRef().textureRect = rect;
            sprite->SetBorder(Vector4f(in.Number(), in.Number(), in.Number(), in.Number()));
            sprite->SetPixelsToUnits(in.Number());
            image->set_sprite(static_cast<OrvexEngine::Sprite*>(GetScriptingWrapper(sprite)));
        }
        image->set_imageKind(static_cast<ImageKind>(in.Below(4)));
        image->set_fillCenter(in.Flag());
        image->set_preserveAspect(in.Flag());
        image->set_fillShape(static_cast<FillShape>(in.Below(5)));
        // Drawn without regard to the fill shape, so every pairing of the two can occur.
        image->set_fillOrigin(in.Below(4));
        if (in.Flag())
            image->m_FillAmount = in.Number(); // as stored
        else
            image->set_fillAmount(in.Number());
        return image;
    }

    static OrvexEngine::UI::Graphic* AddText(Reader& in, OrvexEngine::GameObject* gameObject, OrvexEngine::Font* font)
    {
        using namespace OrvexEngine::UI;
        Text* text = Add<Text>(gameObject);
        text->set_font(font);
        // Rich text is on for every byte but 1, so the markup is nearly always parsed, also when
        // the input has run out.
        text->set_richText(in.Byte() != 1);
        // Sizes are 0 to 255, or 100000 times that with the flag clear; the largest, 25500000,
        // still fits 32 bits.
        text->set_fontSize(static_cast<std::int32_t>(in.Byte()) * (in.Flag() ? 1 : 100000));
        text->set_lineSpacing(in.Number());
        text->set_bestFit(in.Flag());
        // The minimum is 0 to 63 and the maximum 0 to 1020, drawn apart, so a minimum of 40 can
        // meet a maximum of 8.
        text->set_minSize(in.Below(64));
        text->set_maxSize(static_cast<std::int32_t>(in.Byte()) * 4);
        text->set_horizontalOverflow(static_cast<HorizontalWrapMode>(in.Below(2)));
        text->set_verticalOverflow(static_cast<VerticalWrapMode>(in.Below(2)));
        text->set_alignment(static_cast<OrvexEngine::TextAnchor>(in.Below(9)));
        text->set_text(Kestro::String::New(in.Markup().c_str()));
        return text;
    }

    // The rects in canvas space as the canvas's elements, sorted with the input's bucket and
    // batched.
    static void SortAndBatch(Reader& in, const std::vector<OrvexEngine::RectTransform*>& rects)
    {
        // One element per rect at the same index; the canvas's own rect is element 0, so the list
        // is not empty.
        std::vector<CanvasElement> elements(rects.size());
        MinMaxAABB bounds;
        for (size_t i = 0; i < rects.size(); ++i)
        {
            UI::RectTransform* native = RectTransformStandIns::Native(rects[i]);
            const Rectf r = native->GetRect();
            const Vector3f p = native->GetPosition();
            // The rect is relative to the pivot and the position is added to it, with no rotation
            // or scale: position 50, x -20 and width 40 span 30 to 70.
            const float minX = p.x + r.x, minY = p.y + r.y, maxX = minX + r.width, maxY = minY + r.height;
            CanvasElement& element = elements[i];
            element.materialID = in.Below(3);
            element.textureID = in.Below(2);
            element.subMesh.vertexCount = 4 + std::uint32_t(in.Byte()) * 64;
            element.subMesh.indexCount = 6;
            element.canvasBounds = MinMaxAABB(Vector3f(minX, minY, 0), Vector3f(maxX, maxY, 0));
            // With the maxima negated, two rects overlap exactly when each a of one is less than
            // the matching b of the other. Spans 0 to 10 and 5 to 20: 0 < 20 and -10 < -5, so they
            // overlap on that axis.
            const float a[4] = {minX, minY, -maxX, -maxY};
            const float b[4] = {maxX, maxY, -minX, -minY};
            std::memcpy(element.rectA, a, sizeof(a));
            std::memcpy(element.rectB, b, sizeof(b));
            // An exhausted input makes the element neither flat nor free of a nested canvas, as
            // byte 0 has its low bits clear.
            element.flat = (in.Byte() & 7) != 0 ? 1 : 0;
            element.nestedCanvas = (in.Byte() & 15) == 0 ? 1 : 0;
            element.visible = 1;
            element.elementIndex = std::int32_t(i);
            bounds.Encapsulate(element.canvasBounds);
        }
        CanvasSortSettings settings;
        settings.bucketSize = in.Number();
        settings.minCellSize = std::int32_t(in.Byte()) * (in.Flag() ? 1 : 1000);
        // The sort writes to a second array, which needs room for as many elements as it reads.
        std::vector<CanvasElement> sorted(elements.size());
        SortCanvasElements(elements.data(), std::uint32_t(elements.size()), sorted.data(),
                           ComputeCanvasSortCellSize(settings, bounds.m_Min, bounds.m_Max));
        std::vector<CanvasGeometryRecord> records(sorted.size());
        CanvasBatchState state;
        // The state is reset before the build and released after it, so nothing carries over
        // between inputs.
        state.ResetForBuild();
        BuildCanvasBatches(state, sorted.data(), records.data(), std::uint32_t(sorted.size()), 1, 1, 1, 1);
        ReleaseCanvasBatchState(state);
    }

    // A font with a character table: letters advance 10 with a quad 8 wide and 12 high at size 16.
    static OrvexEngine::Font* TableFont(UITextSupport::TestFonts& fonts)
    {
        TextRenderingPrivate::Font& font = fonts.MakeAsset(false, 16);
        font.SetLineSpacing(20.0F);
        font.SetAscent(16.0F);
        for (int code = 'a'; code <= 'z'; ++code)
        {
            TextRenderingPrivate::CharacterInfo character;
            character.index = code;
            // The negative height runs down from 12 to 0; across, the quad covers 1 to 9 within
            // the advance of 10.
            character.vert = Rectf(1.0F, 12.0F, 8.0F, -12.0F);
            // Each letter has its own column of 1/256 in the texture: 'a' is 97 and starts at
            // 97/256.
            character.uv = Rectf(float(code) / 256.0F, 0.5F, 1.0F / 256.0F, 0.25F);
            character.advance = 10.0F;
            font.GetCharacterRectsForWriting().push_back(character);
        }
        // The lookup is rebuilt once the table is full; entries added later would need another
        // rebuild.
        font.RebuildCharacterLookup();
        return UITextSupport::TestFonts::Wrapper(font);
    }

    void Clear()
    {
        // Objects go before the queues are emptied, so that entries queued while they are
        // destroyed are dropped as well. The sprites follow last, after the images that used them.
        DestroyAllGameObjects();
        OrvexEngine::UI::CanvasRebuildScheduler* scheduler = OrvexEngine::UI::CanvasRebuildScheduler::get_instance();
        scheduler->m_LayoutQueue->Clear();
        scheduler->m_GraphicQueue->Clear();
        m_Calls->ClearAll();
        RunMainThreadCalls(*GetMainThreadCallQueue());
        for (SInt32 id : m_Sprites)
        {
            if (Object* sprite = Object::IDToPointer(id))
                DestroySingleObject(sprite);
        }
        m_Sprites.clear();
    }

    std::vector<SInt32> m_Sprites;
};
} // namespace CanvasLayoutFuzz
