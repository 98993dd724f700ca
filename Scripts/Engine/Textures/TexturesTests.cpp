/*
 * Checks the script texture classes against the engine textures behind them, with a test device
 * that records uploads, sampler changes and read-backs. A test usually makes a script wrapper,
 * drives it through its public calls, then looks at the engine texture directly, so a wrong answer
 * from the script side cannot hide itself. The helpers at the top build small images whose pixel
 * values follow from their coordinates, and turn script exceptions into pointers that can be
 * inspected. The fixture holds the instance IDs of engine textures and destroys the surviving ones
 * when a test ends, so a test that gets a texture by another route than the fixture's maker has to
 * record it there too. The last part repeats the image loading through downloads.
 */
#include "Scripts/Engine/Textures/Textures.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Scripts/Engine/Web/WebRequests.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace TexturesTests
{
// Initialised at namespace scope, so the environment is registered before the test run starts,
// which is when GoogleTest needs to know of it.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Color;
using ScriptFormat = OrvexEngine::TextureFormat;
using ScriptTexture2D = OrvexEngine::Texture2D;
typedef Kestro::ArrayRef<std::uint8_t> Bytes;

// One message stands for all refusals; the actual reason goes to the log, so the tests check both.
constexpr const char kInvalidParameters[] = "Failed to create texture because of invalid parameters.";

// The engine texture's name is part of the message, so the expected text matches only if the
// texture was given that name first.
std::string NotReadable(const char* name)
{
    return std::string("Texture '") + name +
           "' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
           "readable in the Texture Import Settings.";
}

// Copies native bytes into a new script array. A size of 0 gives an empty array, not a null one,
// and skips memcpy, which must not be handed a null pointer even for zero bytes.
Bytes ScriptBytes(const UInt8* data, size_t size)
{
    Bytes bytes = Bytes::New(std::int32_t(size));
    if (size != 0)
        std::memcpy(bytes.Data(), data, size);
    return bytes;
}

// A 4 x 2 RGBA PNG whose pixel (x, y) is (60 x, 100 y, 7, 255), bottom row first.
Bytes SmallPng()
{
    UInt8 pixels[4 * 2 * 4];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Four bytes to a pixel and four pixels to a row: pixel (3, 1) is number 7, starts at
            // byte 28 and holds (180, 100, 7, 255). Red follows x and green follows y, so swapped
            // axes or a flipped image show up in the values.
            UInt8* pixel = &pixels[(y * 4 + x) * 4];
            pixel[0] = UInt8(60 * x);
            pixel[1] = UInt8(100 * y);
            pixel[2] = 7;
            pixel[3] = 255;
        }
    dynamic_array<UInt8> png(kMemTempAlloc);
    // The 16 is the row length in bytes, 4 pixels of 4 bytes. EXPECT is used because the ASSERT
    // macros return without a value and so cannot stand in a function that returns one.
    EXPECT_TRUE(EncodeImageToPNG(RasterView(4, 2, 16, kTexFormatRGBA32, pixels), png));
    return ScriptBytes(png.data(), png.size());
}

// The script call's exception, null when it returned.
Kestro::Exception* Raised(const std::function<void()>& call)
{
    return Kestro::CatchExceptions(call);
}

::testing::AssertionResult RaisedOrvexException(Kestro::Exception* raised, const std::string& message)
{
    // Nothing raised has to be answered first, since the lines below read the exception's class
    // and message.
    if (raised == nullptr)
        return ::testing::AssertionFailure() << "nothing raised, expected \"" << message << "\"";
    if (std::string(ScriptingClassGetName(raised->GetClass())) != "OrvexException" ||
        raised->GetMessageUTF8() != message)
        return ::testing::AssertionFailure()
               << ScriptingClassGetName(raised->GetClass()) << " \"" << raised->GetMessageUTF8() << "\"";
    return ::testing::AssertionSuccess();
}

// Owns the scripting manager and the list of engine textures to destroy. The destructor's body
// runs before the members go, so the manager is still there while the engine objects are
// destroyed.
class ScriptTextures : public TextureTest
{
protected:
    ~ScriptTextures() override
    {
        // By instance ID: a test may have destroyed one of them already.
        for (SInt32 instanceID : m_Made)
            if (Object* object = Object::IDToPointer(instanceID))
                DestroySingleObject(object);
    }

    // A texture made by the script constructor; its engine object goes with the test.
    ScriptTexture2D* NewScriptTexture(std::int32_t width, std::int32_t height, ScriptFormat format, bool mipmap,
                                      const char* name = "tile")
    {
        // If the constructor raises, nothing after this line runs and nothing is recorded. Tests
        // of refused sizes therefore build their wrappers by hand instead of coming through here.
        ScriptTexture2D* texture = ScriptTexture2D::New(width, height, format, mipmap);
        Texture2D& engine = Engine(texture);
        // The name ends up in the "not readable" message, which is why the default here and the
        // name passed to NotReadable have to agree.
        engine.SetName(name);
        m_Made.push_back(engine.GetInstanceID());
        return texture;
    }

    // Follows the wrapper's cached pointer to the engine object. The wrapper must be alive: a dead
    // one has no engine object to refer to, so tests take what they need before destroying it.
    static Texture2D& Engine(ScriptTexture2D* texture)
    {
        return *static_cast<Texture2D*>(ScriptingObjectGetCachedPtr(texture));
    }

    // Reads one pixel from the engine texture, bypassing the script's own readers. The texture has
    // to be readable, or the expectation inside fails.
    static Color32 PixelAt(ScriptTexture2D* texture, int x, int y)
    {
        Color32 pixel;
        EXPECT_TRUE(Engine(texture).GetPixels(x, y, 1, 1, 0, &pixel, 0));
        return pixel;
    }

    // Declared before the ID list and set up before a test body runs, so script classes can be
    // looked up from the first line of a test.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
    std::vector<SInt32> m_Made;
};
} // namespace TexturesTests
using TexturesTests::ScriptTextures;

// Follows the constructor from accepted sizes to refused ones. A refusal has three visible
// effects: a specific line in the log, the general exception, and a wrapper that converts to
// false.
TEST_F(ScriptTextures, TheConstructorMakesAReadableSRGBTextureOrRaisesForWhatTheEngineRefuses)
{
    using namespace TexturesTests;
    ScriptTexture2D* tile = NewScriptTexture(64, 32, ScriptFormat::RGB24, true);
    ASSERT_TRUE(OrvexEngine::Object::op_Implicit(tile));
    EXPECT_EQ(64, tile->get_width());
    EXPECT_EQ(32, tile->get_height());
    const Texture2D& engine = Engine(tile);
    EXPECT_EQ(kTexFormatRGB24, engine.GetTextureFormat());
    // The full chain of a 64 x 32 texture: 64 x 32, 32 x 16, 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x
    // 1. The longer side decides the count.
    EXPECT_EQ(7, engine.MipLevelCount());
    EXPECT_TRUE(engine.IsReadable());
    // 1 is the stored value for sRGB; the linear texture below gives 0.
    EXPECT_EQ(1, engine.GetStoredColorSpace());
    // The link runs both ways: the engine texture leads back to the very wrapper that created it,
    // not to a second one.
    EXPECT_EQ(tile, GetScriptingWrapper(const_cast<Texture2D*>(&engine)));

    // Linear data through the internal call's own flag.
    auto* linear = static_cast<ScriptTexture2D*>(Kestro::Object::New(Kestro::ClassOf<ScriptTexture2D*>()));
    // The script constructor has no parameter for linear data, so the internal call is made
    // directly on an object whose constructor never ran. The fixture did not make this texture, so
    // its ID is recorded by hand.
    ScriptTexture2D::Internal_Create(linear, 4, 4, ScriptFormat::RGBA32, false, true, Kestro::IntPtr{nullptr});
    m_Made.push_back(Engine(linear).GetInstanceID());
    EXPECT_EQ(0, Engine(linear).GetStoredColorSpace());

    // The widest side accepted, at a height that keeps the test small.
    ScriptTexture2D* widest = NewScriptTexture(16384, 1, ScriptFormat::Alpha8, false);
    EXPECT_EQ(16384, widest->get_width());

    // The format is a plain number here so that the table can hold values outside the enum.
    struct Refused
    {
        std::int32_t width, height, format;
        const char* logged;
    };
    // The first two rows go one past the widest accepted side, 16384, once for each axis. The size
    // rows carry a valid format and the format rows a valid size, so only one check can be the
    // cause of each refusal.
    const Refused refusals[] = {
        {16385, 1, 1, "Texture has out of range width / height"},
        {1, 16385, 1, "Texture has out of range width / height"},
        {-4, 4, 4, "Texture has out of range width / height"},
        {4, 4, 0, "TextureFormat is invalid!"},
        {4, 4, 99, "TextureFormat is invalid!"},
    };
    for (const Refused& refused : refusals)
    {
        LogCapture log;
        log.ExpectError(refused.logged);
        // Allocation and construction are separate steps so that the pointer survives the raise;
        // New would never return it, and the dead wrapper could not be examined.
        ScriptTexture2D* dead = static_cast<ScriptTexture2D*>(Kestro::Object::New(Kestro::ClassOf<ScriptTexture2D*>()));
        Kestro::Exception* raised =
            Raised([&] { dead->Ctor(refused.width, refused.height, ScriptFormat(refused.format), false); });
        EXPECT_TRUE(RaisedOrvexException(raised, kInvalidParameters)) << refused.width << " x " << refused.height;
        EXPECT_FALSE(OrvexEngine::Object::op_Implicit(dead));
    }
}

// Runs the same calls on a wrapper that never had an engine texture and on one that lost it, then
// a single call for null. All must end in the same exception with an empty message.
TEST_F(ScriptTextures, EveryCallOnANullOrDeadWrapperRaisesANullReferenceWithAnEmptyMessage)
{
    using namespace TexturesTests;
    // Made by the base constructor alone: no engine texture behind it.
    auto* bare = static_cast<ScriptTexture2D*>(Kestro::Object::New(Kestro::ClassOf<ScriptTexture2D*>()));
    // The qualified name picks the base constructor, which creates nothing; an unqualified call
    // would look for the four-argument one.
    bare->Texture::Ctor();
    // Its engine texture destroyed.
    ScriptTexture2D* destroyed = NewScriptTexture(4, 4, ScriptFormat::RGBA32, false);
    // Only the engine side goes; the script object stays usable as a pointer. Its ID is still in
    // the fixture's list, where the later lookup finds no object and skips it.
    DestroySingleObject(&Engine(destroyed));

    const Bytes png = SmallPng();
    // The LoadImage entry gets a valid PNG, so an exception from it can only be due to the
    // wrapper.
    const std::pair<const char*, std::function<void(ScriptTexture2D*)>> calls[] = {
        {"width", [](ScriptTexture2D* t) { t->get_width(); }},
        {"height", [](ScriptTexture2D* t) { t->get_height(); }},
        {"filterMode", [](ScriptTexture2D* t) { t->set_filterMode(OrvexEngine::FilterMode::Point); }},
        {"wrapMode", [](ScriptTexture2D* t) { t->set_wrapMode(OrvexEngine::TextureWrapMode::Clamp); }},
        {"SetPixel",
         [](ScriptTexture2D* t) {
             t->SetPixel(0, 0, Color{1, 1, 1, 1});
         }},
        {"GetPixelBilinear", [](ScriptTexture2D* t) { t->GetPixelBilinear(0.5F, 0.5F); }},
        {"LoadImage", [&](ScriptTexture2D* t) { t->LoadImage(png); }},
        {"Apply", [](ScriptTexture2D* t) { t->Apply(); }},
        {"EncodeToPNG", [](ScriptTexture2D* t) { t->EncodeToPNG(); }},
    };
    for (ScriptTexture2D* wrapper : {bare, destroyed, static_cast<ScriptTexture2D*>(nullptr)})
    {
        if (wrapper != nullptr)
        {
            EXPECT_FALSE(OrvexEngine::Object::op_Implicit(wrapper));
        }
        for (const auto& [name, call] : calls)
        {
            // A null wrapper reaches the call through the static internal-call form.
            Kestro::Exception* raised = Raised([&, &call = call] {
                // A member call through a null pointer is undefined in C++, and get_width is
                // virtual besides, so null is passed as an argument instead. The init capture
                // above gives the lambda its own name for the structured binding, which C++17 does
                // not let it capture directly.
                if (wrapper != nullptr)
                    call(wrapper);
                else
                    OrvexEngine::Texture::Internal_GetWidth(nullptr);
            });
            ASSERT_NE(nullptr, raised) << name;
            EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>())) << name;
            EXPECT_EQ("", raised->GetMessageUTF8()) << name;
            // The null case ignores the table's entry, so further rounds would only repeat the
            // same call.
            if (wrapper == nullptr)
                break;
        }
    }
}

TEST_F(ScriptTextures, LoadImageDecodesPngsAndGivesThePlaceholderForAnythingElse)
{
    using namespace TexturesTests;
    // Size and format both differ from the image's, so the checks below prove that loading
    // replaces the two of them.
    ScriptTexture2D* tile = NewScriptTexture(2, 2, ScriptFormat::RGB24, false);
    ASSERT_TRUE(tile->LoadImage(SmallPng()));
    EXPECT_EQ(4, tile->get_width());
    EXPECT_EQ(2, tile->get_height());
    // A PNG arrives as ARGB32 even though the texture was created as RGB24.
    EXPECT_EQ(kTexFormatARGB32, Engine(tile).GetTextureFormat());
    const Color32 pixel = PixelAt(tile, 3, 1);
    EXPECT_EQ(180, pixel.r);
    EXPECT_EQ(100, pixel.g);
    EXPECT_EQ(7, pixel.b);
    EXPECT_TRUE(Engine(tile).IsReadable());
    EXPECT_TRUE(Engine(tile).IsUploaded());

    // The opening bytes of a GIF: a genuine image signature, but of a kind the loader does not
    // take.
    const UInt8 garbage[] = {'G', 'I', 'F', '8', '9', 'a'};
    const std::pair<const char*, Bytes> others[] = {
        {"null", Bytes()},
        {"empty", Bytes::New(0)},
        {"neither PNG nor JPEG", ScriptBytes(garbage, sizeof(garbage))},
    };
    for (const auto& [name, bytes] : others)
    {
        ScriptTexture2D* texture = NewScriptTexture(16, 16, ScriptFormat::RGBA32, false);
        // True is right even for bad bytes, because the placeholder was loaded. A caller can tell
        // the difference by the 8 x 8 size and RGB24 format, not by the result.
        EXPECT_TRUE(texture->LoadImage(bytes)) << name;
        EXPECT_EQ(8, texture->get_width()) << name;
        EXPECT_EQ(8, texture->get_height()) << name;
        EXPECT_EQ(kTexFormatRGB24, Engine(texture).GetTextureFormat()) << name;
    }
}

// Images decoded on a worker land in a texture like LoadImage's (same size, format and pixels,
// uploaded); bytes that are no image, a cut PNG among them, load nothing and leave the texture as
// it was, and so do handles never given out or already ended.
TEST_F(ScriptTextures, ImagesDecodedOnAWorkerLoadLikeLoadImageAndBadOnesLeaveTheTexture)
{
    using namespace TexturesTests;
    // The decode begins before the texture exists: a handle belongs to the bytes, and the texture
    // is chosen only when the result is loaded.
    Kestro::IntPtr decode = ScriptTexture2D::BeginDecodeImage(SmallPng());
    ScriptTexture2D* tile = NewScriptTexture(2, 2, ScriptFormat::RGB24, true);
    // No polling is needed first, since this call waits for the worker. Once it has returned, the
    // handle must report itself finished.
    ASSERT_TRUE(tile->LoadDecodedImage(decode, false));
    EXPECT_TRUE(ScriptTexture2D::IsImageDecoded(decode));
    EXPECT_EQ(4, tile->get_width());
    EXPECT_EQ(2, tile->get_height());
    EXPECT_EQ(kTexFormatARGB32, Engine(tile).GetTextureFormat());
    const Color32 pixel = PixelAt(tile, 3, 1);
    EXPECT_EQ(180, pixel.r);
    EXPECT_EQ(100, pixel.g);
    EXPECT_EQ(7, pixel.b);
    EXPECT_TRUE(Engine(tile).IsUploaded());
    // Levels of 4 x 2, 2 x 1 and 1 x 1. The texture began as 2 x 2 with two levels, so three can
    // only come from a new chain.
    EXPECT_EQ(3, tile->get_mipmapCount()) << "the mips are rebuilt";
    ScriptTexture2D::EndDecodeImage(decode);

    Bytes png = SmallPng();
    const UInt8 garbage[] = {'G', 'I', 'F', '8', '9', 'a'};
    // The cut PNG keeps its signature and loses half its data, so it is recognised as a PNG and
    // fails later, while decoding. The garbage fails at recognition.
    const std::pair<const char*, Bytes> others[] = {
        {"null", Bytes()},
        {"neither PNG nor JPEG", ScriptBytes(garbage, sizeof(garbage))},
        {"a cut PNG", ScriptBytes(png.Data(), size_t(png.Length()) / 2)},
    };
    for (const auto& [name, bytes] : others)
    {
        ScriptTexture2D* texture = NewScriptTexture(16, 16, ScriptFormat::RGBA32, false);
        Kestro::IntPtr bad = ScriptTexture2D::BeginDecodeImage(bytes);
        // Unlike LoadImage, bad bytes give false and no placeholder, so the 16 x 16 RGBA32 texture
        // must come through unchanged.
        EXPECT_FALSE(texture->LoadDecodedImage(bad, false)) << name;
        ScriptTexture2D::EndDecodeImage(bad);
        EXPECT_EQ(16, texture->get_width()) << name;
        EXPECT_EQ(kTexFormatRGBA32, Engine(texture).GetTextureFormat()) << name;
    }

    // An ended handle and one never given out: finished, nothing loaded, ending them again is
    // harmless.
    int local = 0;
    // The second handle is the address of a local variable: not null, yet never returned by
    // BeginDecodeImage. Neither handle may touch the tile, which keeps its width of 4.
    for (const Kestro::IntPtr stale : {decode, Kestro::IntPtr{&local}})
    {
        EXPECT_TRUE(ScriptTexture2D::IsImageDecoded(stale));
        EXPECT_FALSE(tile->LoadDecodedImage(stale, false));
        ScriptTexture2D::EndDecodeImage(stale);
    }
    EXPECT_EQ(4, tile->get_width());
}

// A handle ended while its decode may still run is left to the worker, which frees it (or skips it
// when it has not begun): it loads nothing, and the decodes begun around it load their own images.
TEST_F(ScriptTextures, DecodesEndedBeforeTheyFinishLoadNothingAndLeaveTheOthersIntact)
{
    using namespace TexturesTests;
    // Large enough that the worker is still busy with the first when the others are begun.
    const int side = 512;
    std::vector<UInt8> pixels(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // Values wrap at 256, as a byte holds no more. Blue mixes both coordinates, so a
            // shifted row or column changes it.
            UInt8* pixel = &pixels[(size_t(y) * side + x) * 4];
            pixel[0] = UInt8(x), pixel[1] = UInt8(y), pixel[2] = UInt8(x ^ y), pixel[3] = 255;
        }
    dynamic_array<UInt8> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(RasterView(side, side, side * 4, kTexFormatRGBA32, pixels.data()), png));
    const Bytes large = ScriptBytes(png.data(), png.size());

    std::vector<Kestro::IntPtr> kept;
    for (int i = 0; i < 8; ++i)
    {
        // Even rounds use the large image and odd ones the small. Rounds 0, 3 and 6 are ended at
        // once and 1, 2, 4, 5 and 7 are kept, so both groups contain both images.
        Kestro::IntPtr decode = ScriptTexture2D::BeginDecodeImage(i % 2 == 0 ? large : SmallPng());
        if (i % 3 != 0)
        {
            kept.push_back(decode);
            continue;
        }
        // Checked before the next begins: a freed handle's address may be given out again.
        ScriptTexture2D::EndDecodeImage(decode);
        ScriptTexture2D* texture = NewScriptTexture(2, 2, ScriptFormat::RGB24, false);
        EXPECT_TRUE(ScriptTexture2D::IsImageDecoded(decode)) << i;
        EXPECT_FALSE(texture->LoadDecodedImage(decode, false)) << i;
        EXPECT_EQ(2, texture->get_width()) << i;
    }
    for (size_t i = 0; i < kept.size(); ++i)
    {
        ScriptTexture2D* texture = NewScriptTexture(2, 2, ScriptFormat::RGB24, false);
        ASSERT_TRUE(texture->LoadDecodedImage(kept[i], false)) << i;
        // The two images have different widths, 512 and 4, so the width tells which pixel values
        // to expect.
        if (texture->get_width() == side)
        {
            // Column 300 lies past the wrap: red is 300 - 256 = 44, and blue is 300 ^ 77 = 353,
            // stored as 97.
            const Color32 pixel = PixelAt(texture, 300, 77);
            EXPECT_EQ(UInt8(300), pixel.r) << i;
            EXPECT_EQ(77, pixel.g) << i;
            EXPECT_EQ(UInt8(300 ^ 77), pixel.b) << i;
        }
        else
        {
            EXPECT_EQ(4, texture->get_width()) << i;
            EXPECT_EQ(180, PixelAt(texture, 3, 1).r) << i;
        }
        ScriptTexture2D::EndDecodeImage(kept[i]);
    }
}

// Pixels can be given up in two ways, by loading with markNonReadable or by Apply with
// makeNoLongerReadable. After either, calls that need the pixels raise, while LoadImage still
// works because it brings its own.
TEST_F(ScriptTextures, TexturesThatGaveUpTheirPixelsRefusePixelCallsButStillLoadImages)
{
    using namespace TexturesTests;
    const std::string refusal = NotReadable("tile");

    ScriptTexture2D* loaded = NewScriptTexture(4, 4, ScriptFormat::RGBA32, false);
    ASSERT_TRUE(loaded->LoadImage(SmallPng(), true));
    EXPECT_TRUE(RaisedOrvexException(Raised([&] { loaded->GetPixelBilinear(0.5F, 0.5F); }), refusal));
    EXPECT_TRUE(RaisedOrvexException(Raised([&] { loaded->SetPixel(0, 0, Color{0, 0, 0, 1}); }), refusal));
    EXPECT_TRUE(RaisedOrvexException(Raised([&] { loaded->Apply(); }), refusal));
    // Loading again keeps it unreadable, whatever the one-argument form asks.
    EXPECT_TRUE(loaded->LoadImage(SmallPng()));
    EXPECT_FALSE(Engine(loaded).IsReadable());
    EXPECT_TRUE(RaisedOrvexException(Raised([&] { loaded->EncodeToPNG(); }), refusal));

    ScriptTexture2D* applied = NewScriptTexture(4, 4, ScriptFormat::RGBA32, false);
    // The first argument leaves the mips alone; the second gives up the pixels after the upload.
    applied->Apply(false, true);
    EXPECT_TRUE(RaisedOrvexException(Raised([&] { applied->EncodeToPNG(); }), refusal));

    ScriptTexture2D* readable = NewScriptTexture(4, 4, ScriptFormat::RGBA32, false);
    ASSERT_TRUE(readable->LoadImage(SmallPng()));
    // The counterpart: the same image loaded without the flag leaves the pixel calls working.
    EXPECT_EQ(nullptr, Raised([&] { readable->GetPixelBilinear(0.5F, 0.5F); }));
}

TEST_F(ScriptTextures, SetPixelWrapsOrClampsOutsideTheImageAndApplyUploadsWhatEncodeToPNGWrites)
{
    using namespace TexturesTests;
    ScriptTexture2D* texture = NewScriptTexture(4, 4, ScriptFormat::RGBA32, false);
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};

    texture->set_wrapMode(OrvexEngine::TextureWrapMode::Repeat);
    // With four pixels a side, -1 wraps to 3 and 5 wraps to 1.
    texture->SetPixel(-1, 5, red); // (3, 1)
    EXPECT_EQ(255, PixelAt(texture, 3, 1).r);
    texture->set_wrapMode(OrvexEngine::TextureWrapMode(7)); // any other number clamps
    EXPECT_EQ(kTexWrapClamp, Engine(texture).GetWrapMode());
    // The same coordinates under clamping go to the nearest edge: -1 becomes 0 and 5 becomes 3. A
    // different colour keeps the two writes apart.
    texture->SetPixel(-1, 5, green); // (0, 3)
    EXPECT_EQ(255, PixelAt(texture, 0, 3).g);
    texture->set_filterMode(OrvexEngine::FilterMode::Point);
    EXPECT_EQ(kTexFilterNearest, Engine(texture).GetFilterMode());

    // Creating the texture may have uploaded already, so the count is compared with its value just
    // before Apply.
    const size_t uploads = device.uploads2D.size();
    texture->Apply();
    EXPECT_EQ(uploads + 1, device.uploads2D.size());

    Bytes png = texture->EncodeToPNG();
    ASSERT_TRUE(bool(png));
    // The eight-byte signature that opens a PNG file.
    EXPECT_EQ(0, std::memcmp(png.Data(), "\x89PNG\r\n\x1a\n", 8));
    ScriptTexture2D* copy = NewScriptTexture(1, 1, ScriptFormat::RGBA32, false, "copy");
    ASSERT_TRUE(copy->LoadImage(png));
    EXPECT_EQ(255, PixelAt(copy, 3, 1).r);
    EXPECT_EQ(255, PixelAt(copy, 0, 3).g);
    EXPECT_EQ(0, PixelAt(copy, 1, 1).r);
    // 3/4 of 4 is column 3 and 1/4 of 4 is row 1, with no fraction left, so no neighbour blends in
    // and the colour is exactly red. An added half-pixel offset would dilute it.
    const Color sampled = copy->GetPixelBilinear(3.0F / 4.0F, 1.0F / 4.0F);
    EXPECT_FLOAT_EQ(1.0F, sampled.r);
    EXPECT_FLOAT_EQ(0.0F, sampled.g);
}

// Encoding needs an uncompressed format, so DXT5 gives a null array and a log line, not an
// exception. Loading an image replaces the format, so the same texture then becomes ARGB32.
TEST_F(ScriptTextures, ACompressedTextureEncodesToNothingAndLoadsImagesUncompressed)
{
    using namespace TexturesTests;
    ScriptTexture2D* compressed = NewScriptTexture(8, 8, ScriptFormat::DXT5, false);
    {
        LogCapture log;
        log.ExpectError("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float "
                        "formats");
        EXPECT_FALSE(bool(compressed->EncodeToPNG()));
    }
    ASSERT_TRUE(compressed->LoadImage(SmallPng()));
    EXPECT_EQ(kTexFormatARGB32, Engine(compressed).GetTextureFormat());
}

TEST_F(ScriptTextures, RenderTexturesReadTheirOwnSizeAndTheWhiteTextureIsOneWrapper)
{
    using namespace TexturesTests;
    auto* renderTexture =
        static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemBaseObject, kCreateObjectDefault));
    renderTexture->SetWidth(320);
    renderTexture->SetHeight(200);
    m_Made.push_back(renderTexture->GetInstanceID());
    // Held as the base type on purpose: the size is then right only if the virtual getters reach
    // RenderTexture's own versions.
    auto* wrapper = static_cast<OrvexEngine::Texture*>(GetScriptingWrapper(renderTexture));
    ASSERT_NE(nullptr, wrapper);
    EXPECT_STREQ("RenderTexture", ScriptingClassGetName(wrapper->GetClass()));
    EXPECT_EQ(320, wrapper->get_width());
    EXPECT_EQ(200, wrapper->get_height());

    // Has to come before the white texture is asked for, which is null until the built-in textures
    // exist.
    InitializeBuiltinTextures();
    ScriptTexture2D* white = ScriptTexture2D::get_whiteTexture();
    ASSERT_NE(nullptr, white);
    EXPECT_EQ(white, ScriptTexture2D::get_whiteTexture());
    EXPECT_EQ(4, white->get_width());
    const Color pixel = white->GetPixelBilinear(0.5F, 0.5F);
    EXPECT_EQ((Color{1, 1, 1, 1}), pixel);
    // The built-in textures are not in the fixture's list, so the test removes them itself. The
    // script still holds the wrapper, which must now count as dead.
    CleanupBuiltinTextures();
    EXPECT_FALSE(OrvexEngine::Object::op_Implicit(white));
}

TEST_F(ScriptTextures, SamplerPropertiesReadBackWhatWasSetAndReachTheDeviceOnlyWhenTheyChange)
{
    using namespace TexturesTests;
    using OrvexEngine::FilterMode;
    using OrvexEngine::TextureWrapMode;
    ScriptTexture2D* texture = NewScriptTexture(8, 8, ScriptFormat::RGBA32, true);
    EXPECT_EQ(FilterMode::Bilinear, texture->get_filterMode());
    EXPECT_EQ(TextureWrapMode::Repeat, texture->get_wrapMode());

    // Creation may have set the sampler already, so only the growth from here counts.
    const size_t before = device.samplers.size();
    texture->set_filterMode(FilterMode::Trilinear);
    texture->set_wrapMode(TextureWrapMode::Clamp);
    texture->set_anisoLevel(4);
    texture->set_mipMapBias(-0.5F);
    // Four properties changed, four sampler calls. Repeating three of the values below must add
    // none.
    EXPECT_EQ(before + 4, device.samplers.size());
    texture->set_filterMode(FilterMode::Trilinear);
    texture->set_anisoLevel(4);
    texture->set_mipMapBias(-0.5F);
    EXPECT_EQ(before + 4, device.samplers.size());

    EXPECT_EQ(FilterMode::Trilinear, texture->get_filterMode());
    EXPECT_EQ(TextureWrapMode::Clamp, texture->get_wrapMode());
    EXPECT_EQ(4, texture->get_anisoLevel());
    EXPECT_EQ(-0.5F, texture->get_mipMapBias());
    EXPECT_EQ(4, device.samplers.back().aniso);
    EXPECT_EQ(kTexWrapClamp, device.samplers.back().wrap);
    EXPECT_EQ(ScriptFormat::RGBA32, texture->get_format());
    // 8 x 8, 4 x 4, 2 x 2 and 1 x 1.
    EXPECT_EQ(4, texture->get_mipmapCount());
}

TEST_F(ScriptTextures, WholeLevelsOfPixelsGoInAndOutAsColor32Arrays)
{
    using namespace TexturesTests;
    using OrvexEngine::Color32;
    ScriptTexture2D* texture = NewScriptTexture(4, 2, ScriptFormat::RGBA32, true);
    Kestro::ArrayRef<Color32> pattern = Kestro::ArrayRef<Color32>::New(8);
    // Red runs from 0 to 210 in steps of 30 and green from 255 down to 248, so neither overflows a
    // byte and no two pixels are alike.
    for (std::int32_t i = 0; i < 8; ++i)
        pattern.SetAt(i, Color32{UInt8(i * 30), UInt8(255 - i), 9, 200});
    texture->SetPixels32(pattern);
    Kestro::ArrayRef<Color32> read = texture->GetPixels32();
    ASSERT_TRUE(bool(read));
    ASSERT_EQ(8, read.Length());
    EXPECT_EQ(0, std::memcmp(pattern.Data(), read.Data(), 8 * sizeof(Color32)));
    // Array index 2 is column 2 of the bottom row, red 2 * 30 = 60. Stored top row first, this
    // position would hold index 6 and read 180.
    EXPECT_EQ(60, PixelAt(texture, 2, 0).r); // bottom row first
    // Level 1 of a 4 x 2 texture is 2 x 1, hence two pixels.
    EXPECT_EQ(2, texture->GetPixels32(1).Length());

    {
        LogCapture log;
        // The level needs exactly 8 pixels, and the chain has only levels 0 to 2, so 7 pixels and
        // level 5 are both refused with a log line.
        log.ExpectError("SetPixels32 called with 7 pixels for a level of 4 x 2");
        log.ExpectError("Invalid mip level");
        texture->SetPixels32(Kestro::ArrayRef<Color32>::New(7));
        EXPECT_FALSE(bool(texture->GetPixels32(5)));
    }
    EXPECT_EQ(0, std::memcmp(pattern.Data(), texture->GetPixels32().Data(), 8 * sizeof(Color32)));
    // A null array is treated more strictly than one of the wrong length: it raises instead of
    // logging.
    Kestro::Exception* raised = Raised([&] { texture->SetPixels32(Kestro::ArrayRef<Color32>()); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
}

TEST_F(ScriptTextures, ResizeReadPixelsAndJpegEncoding)
{
    using namespace TexturesTests;
    ScriptTexture2D* texture = NewScriptTexture(4, 4, ScriptFormat::RGBA32, false);
    ASSERT_TRUE(texture->Resize(16, 8, ScriptFormat::RGB24, true));
    EXPECT_EQ(16, texture->get_width());
    EXPECT_EQ(ScriptFormat::RGB24, texture->get_format());
    // The widths go 16, 8, 4, 2, 1; the height reaches 1 sooner and stays there.
    EXPECT_EQ(5, texture->get_mipmapCount());
    {
        LogCapture log;
        log.ExpectError("Texture has out of range width / height");
        EXPECT_FALSE(texture->Resize(16385, 8, ScriptFormat::RGB24, false));
    }
    // A refused resize leaves the earlier size in place.
    EXPECT_EQ(16, texture->get_width());

    // The recording device's render target holds R = x, G = y.
    device.BeginFrame();
    // The rectangle starts at (5, 3) and is 4 wide and 2 high. Ctor is an ordinary method here, so
    // the value is declared first and filled in afterwards.
    OrvexEngine::Rect source{};
    source.Ctor(5, 3, 4, 2);
    texture->ReadPixels(source, 1, 2, false);
    ASSERT_FALSE(device.readbacks.empty());
    EXPECT_EQ(5, PixelAt(texture, 1, 2).r);
    EXPECT_EQ(3, PixelAt(texture, 1, 2).g);
    // The far corner of the copy: (4, 3) is 3 right and 1 up from the destination (1, 2), so it
    // holds source pixel (8, 4).
    EXPECT_EQ(8, PixelAt(texture, 4, 3).r);
    EXPECT_EQ(4, PixelAt(texture, 4, 3).g);

    Bytes jpeg = texture->EncodeToJPG();
    ASSERT_TRUE(bool(jpeg));
    // FF D8 is the marker that opens a JPEG file. JPEG is lossy, so the copy is compared by size
    // and format and not by pixels.
    EXPECT_EQ(0xFF, jpeg.GetAt(0));
    EXPECT_EQ(0xD8, jpeg.GetAt(1));
    ScriptTexture2D* copy = NewScriptTexture(1, 1, ScriptFormat::RGBA32, false, "copy");
    ASSERT_TRUE(copy->LoadImage(jpeg));
    EXPECT_EQ(16, copy->get_width());
    // A JPEG has no alpha and loads as RGB24, where a PNG gives ARGB32.
    EXPECT_EQ(ScriptFormat::RGB24, copy->get_format());
    // The default quality of 75 must give a smaller file than 100, which shows that the argument
    // reaches the encoder.
    EXPECT_LT(jpeg.Length(), texture->EncodeToJPG(100).Length());
}

namespace TexturesTests
{
// Allocates the request and runs its constructor on the address. The caller disposes of it.
OrvexEngine::WWW* Download(const std::string& url)
{
    auto* request = static_cast<OrvexEngine::WWW*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WWW*>()));
    request->Ctor(Kestro::String::New(url.c_str()));
    return request;
}

// Polls every 2 ms and gives up after 20 seconds, so a stuck download fails the test instead of
// hanging it. True means only that the request ended; whether it succeeded is read from get_error.
bool WaitUntilDone(OrvexEngine::WWW* request)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request->get_isDone())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
} // namespace TexturesTests

// A downloaded tile decoded as the map loads it: into a new texture, or straight into a given one.
TEST_F(ScriptTextures, DownloadsDecodeIntoANewTextureOrIntoAGivenOne)
{
    using namespace TexturesTests;
    // Not done yet: a new texture holds the placeholder, and decoding into a texture does nothing,
    // so not even a null texture raises.
    OrvexEngine::WWW* pending = Download(LoopbackHTTPServer::Get().URL("/delay-headers?ms=3000"));
    // The address asks the local server to hold its headers back for 3000 ms, so the request is
    // still unfinished here.
    ScriptTexture2D* early = pending->get_texture();
    ASSERT_NE(nullptr, early);
    m_Made.push_back(Engine(early).GetInstanceID());
    EXPECT_EQ(8, early->get_width());
    EXPECT_EQ(8, early->get_height());
    EXPECT_EQ(nullptr, Raised([&] { pending->LoadImageIntoTexture(nullptr); }));
    // Disposed while still under way, so the test does not sit out the delay.
    pending->Dispose();

    TestTemporaryFolder folder;
    const Bytes png = SmallPng();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the download below opens it.
    std::ofstream(folder.Path("tile.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.Data()), png.Length());
    OrvexEngine::WWW* tile = Download("file://" + folder.Path("tile.png"));
    ASSERT_TRUE(WaitUntilDone(tile));
    ASSERT_EQ(nullptr, tile->get_error());

    // The request hands back a texture the fixture did not make, so its ID is recorded for
    // destruction, as is that of the one below.
    ScriptTexture2D* made = tile->get_texture();
    m_Made.push_back(Engine(made).GetInstanceID());
    EXPECT_EQ(4, made->get_width());
    EXPECT_EQ(2, made->get_height());
    EXPECT_TRUE(Engine(made).IsReadable());
    const Color32 pixel = PixelAt(made, 3, 1);
    EXPECT_EQ(180, pixel.r);
    EXPECT_EQ(100, pixel.g);
    EXPECT_EQ(7, pixel.b);
    // With true the pixels are dropped after the upload: the size can still be asked for, but the
    // texture is no longer readable.
    ScriptTexture2D* uploadedOnly = tile->GetTexture(true);
    m_Made.push_back(Engine(uploadedOnly).GetInstanceID());
    EXPECT_EQ(4, uploadedOnly->get_width());
    EXPECT_FALSE(Engine(uploadedOnly).IsReadable());

    ScriptTexture2D* given = NewScriptTexture(2, 2, ScriptFormat::RGB24, false);
    tile->LoadImageIntoTexture(given);
    EXPECT_EQ(4, given->get_width());
    EXPECT_EQ(kTexFormatARGB32, Engine(given).GetTextureFormat());
    EXPECT_EQ(180, PixelAt(given, 3, 1).r);
    EXPECT_TRUE(Engine(given).IsReadable());

    // Null was ignored while the other request was pending; now that there is an image to load, it
    // raises.
    Kestro::Exception* raised = Raised([&] { tile->LoadImageIntoTexture(nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
    tile->Dispose();
}
