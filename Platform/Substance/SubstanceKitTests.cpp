/*
 * Exercises the linker and the engine end to end on small packages built in memory, comparing the
 * texels that come out with values worked out by hand. A Graph is turned into bytes by WriteGraph,
 * pushed into a linker, linked, and opened by an engine handle, whose output callback copies each
 * texture where the test can see it. KitFixture wraps that path for a single package; the linker
 * tests spell it out because they push twice, shuffle or pick outputs themselves. The
 * ProceduralGraph tests skip the kit and call ReadGraph or EvaluateOutput directly. The linked
 * bytes belong to the linker handle, so engine handles are released before it throughout.
 */
#include "Platform/Substance/ProceduralGraph.h"
#include "Platform/Substance/SubstanceKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

using namespace procedural;
using namespace substance;

namespace
{
// A checker of 8 cells (white on its odd cells) feeding a colour mix bound to input 0, and a
// uniform colour bound to input 1, each at 256 x 256.
Graph CheckerMixGraph()
{
    // Sources and bound inputs count differently: sourceA is a zero-based node index, while
    // boundInput is one-based with 0 meaning unbound. So mix.sourceA = 0 reads the checker, and
    // mix.boundInput = 1 reads inputs[0], mixColour.
    Graph graph;
    graph.inputs.push_back({101, kInputFloat4, "mixColour", {1.0f, 0.0f, 0.0f, 1.0f}});
    graph.inputs.push_back({102, kInputFloat4, "tint", {0.0f, 0.0f, 1.0f, 1.0f}});
    GraphNode checker;
    checker.kind = NodeKind::kChecker;
    checker.params[0] = 8;
    checker.params[4] = checker.params[5] = checker.params[6] = checker.params[7] = 1.0f;
    GraphNode mix;
    mix.kind = NodeKind::kMix;
    mix.sourceA = 0;
    // The weight of the mix: a quarter of the bound colour and three quarters of the source.
    // Parameters 0 to 3 are not set here because the bound input supplies the colour.
    mix.params[4] = 0.25f;
    mix.boundInput = 1;
    GraphNode tint;
    tint.kind = NodeKind::kUniform;
    tint.boundInput = 2;
    graph.nodes = {checker, mix, tint};
    // An output is its UID, the node it reads and its width and height as powers of two, so 8, 8
    // is 256 x 256.
    graph.outputs.push_back({201, 1, 8, 8});
    graph.outputs.push_back({202, 2, 8, 8});
    return graph;
}

// Turns a channel value from 0 to 1 into the byte the engine should store, rounding to nearest
// with halves going up: 0.25 gives 63.75 and so 64, 0.5 gives 127.5 and so 128. Nothing is
// clamped, so callers must stay within 0 to 1.
UInt8 Expected(float value)
{
    return UInt8(std::lround(value * 255.0f));
}

// What the output callback received, keyed by output UID. The bytes are copies, since the texture
// itself is freed inside the callback, and they hold all the mip levels of the output one after
// another.
struct Delivered
{
    std::map<UInt32, std::vector<UInt8>> pixels;
    std::map<UInt32, UInt32> mips;
};

// Links a package's outputs as pushed and opens an engine handle on them.
class KitFixture : public ::testing::Test
{
protected:
    // Returns void because gtest's ASSERT macros can only be used in a function that returns
    // nothing. A test calls this once, before Compute or any use of m_Handle.
    void Open(const std::vector<UInt8>& package)
    {
        ASSERT_EQ(kOk, LinkerContextInit(&m_LinkerContext, kLinkerVersion, 27));
        ASSERT_EQ(kOk, LinkerHandleInit(&m_Linker, m_LinkerContext));
        ASSERT_EQ(kOk, LinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()));
        // The package is parsed a second time just to learn its output UIDs. They can be used on
        // the linker as they are, because nothing was pushed earlier that they could collide with.
        Graph graph;
        std::string error;
        ASSERT_TRUE(ReadGraph(package.data(), package.size(), graph, error)) << error;
        for (const GraphOutput& output : graph.outputs)
            ASSERT_EQ(kOk, LinkerHandleSelectOutputs(m_Linker, kLinkerSelectSelect, output.uid));
        // The engine handle reads these bytes in place for as long as it lives, which is why
        // m_Linker stays open until TearDown instead of being released at the end of Open.
        const void* linked;
        size_t size;
        ASSERT_EQ(kOk, LinkerHandleLink(m_Linker, &linked, &size));
        // The callbacks are plain function pointers, so the lambdas capture nothing and the output
        // callback finds the fixture's results through the user pointer. Blocks come from malloc
        // and must go back through free.
        ContextCallbacks callbacks = {[](size_t bytes, size_t) { return std::malloc(bytes); }, std::free,
                                      [](Handle*, UInt32 uid, const OutputTexture& texture, void* user) {
                                          Delivered& delivered = *static_cast<Delivered*>(user);
                                          delivered.pixels[uid].assign(texture.pixels, texture.pixels + texture.size);
                                          delivered.mips[uid] = texture.mipCount;
                                          // The receiver owns the pixels, so they are freed here,
                                          // after the copy above has been taken.
                                          std::free(texture.pixels);
                                      },
                                      &m_Delivered};
        ASSERT_EQ(kOk, ContextInit(&m_Context, callbacks));
        ASSERT_EQ(kOk, HandleInit(&m_Handle, m_Context, linked, size, nullptr));
    }

    // Generates just the given outputs and leaves them in m_Delivered. The callback runs inside
    // HandleCompute, so the results are complete on return.
    void Compute(std::vector<UInt32> uids)
    {
        // Drops the results of an earlier call, so that an output missing from this computation is
        // missing from the map too. Assigning keeps the object at the address that Open gave the
        // callback.
        m_Delivered = Delivered();
        ASSERT_EQ(kOk, HandlePushOutputs(m_Handle, kPushOutputsToCompute, uids.data(), UInt32(uids.size()), 0));
        ASSERT_EQ(kOk, HandleCompute(m_Handle, 0));
    }

    // Releases in the reverse order of creation: the engine handle goes before its context, and
    // before the linker handle whose linked bytes it reads. gtest also runs this when an ASSERT
    // has ended the test body early.
    void TearDown() override
    {
        HandleRelease(m_Handle);
        ContextRelease(m_Context);
        LinkerHandleRelease(m_Linker);
        LinkerContextRelease(m_LinkerContext);
    }

    LinkerContext* m_LinkerContext = nullptr;
    LinkerHandle* m_Linker = nullptr;
    Context* m_Context = nullptr;
    Handle* m_Handle = nullptr;
    Delivered m_Delivered;
};

TEST_F(KitFixture, CheckerThroughColourMixGivesTheNodeMathsExactly)
{
    Open(WriteGraph(CheckerMixGraph()));
    Compute({201});
    // Open selected both outputs, but only 201 was pushed for this computation, so only one may
    // arrive.
    ASSERT_EQ(1u, m_Delivered.pixels.size());
    const std::vector<UInt8>& pixels = m_Delivered.pixels[201];
    // The size allows for one level only: an output that was not shuffled comes without further
    // mips here.
    ASSERT_EQ(256u * 256u * 4u, pixels.size());
    // 32 texels a cell; odd cells are white, even ones black, then mixed a quarter toward red.
    for (UInt32 y = 0; y < 256; ++y)
        for (UInt32 x = 0; x < 256; ++x)
        {
            // Texel (32, 0) lies in cell (1, 0), whose sum 1 is odd, so it is white; (32, 32) lies
            // in cell (1, 1), whose sum 2 is even, so it is black.
            const bool odd = ((x / 32) + (y / 32)) % 2 == 1;
            const float base = odd ? 1.0f : 0.0f;
            // White cells come to (255, 191, 191, 255) and black ones to (64, 0, 0, 255). Alpha is
            // 1 in both.
            const UInt8 expected[4] = {Expected(base * 0.75f + 0.25f), Expected(base * 0.75f), Expected(base * 0.75f),
                                       255};
            // ASSERT stops at the first wrong texel; EXPECT could report up to 65,536 of them.
            ASSERT_EQ(0, std::memcmp(expected, &pixels[(y * 256 + x) * 4], 4)) << x << ", " << y;
        }
}

TEST_F(KitFixture, ChangingAnInputChangesOnlyTheOutputsThatReadIt)
{
    const Graph graph = CheckerMixGraph();
    Open(WriteGraph(graph));
    // The arguments after the graph are positions in its output and input lists, not UIDs. Output
    // 0 reaches input 0 through the mix, output 1 reaches input 1 through the uniform node, and
    // neither reaches the other's input.
    EXPECT_TRUE(OutputDependsOnInput(graph, 0, 0));
    EXPECT_FALSE(OutputDependsOnInput(graph, 0, 1));
    EXPECT_FALSE(OutputDependsOnInput(graph, 1, 0));
    EXPECT_TRUE(OutputDependsOnInput(graph, 1, 1));

    Compute({201, 202});
    // A copy, because the next Compute clears m_Delivered.
    const Delivered before = m_Delivered;
    InputDesc desc;
    ASSERT_EQ(kOk, HandleGetInputDesc(m_Handle, 0, &desc));
    EXPECT_EQ(101u, desc.uid);
    EXPECT_STREQ("mixColour", desc.name);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // The index is the input's position among the handle's inputs, the same one HandleGetInputDesc
    // takes, and the type passed is the one the input was declared with.
    ASSERT_EQ(kOk, HandleSetInput(m_Handle, kSetInputValue, 0, kInputFloat4, green, 0));
    Compute({201, 202});
    EXPECT_NE(before.pixels.at(201), m_Delivered.pixels.at(201));
    EXPECT_EQ(before.pixels.at(202), m_Delivered.pixels.at(202));
    // Byte 1 is the green of texel (0, 0), a black cell: 0 * 0.75 + 1 * 0.25 gives 64. With the
    // red default it was 0.
    EXPECT_EQ(Expected(0.25f), m_Delivered.pixels.at(201)[1]);
    // Only what was pushed is generated.
    Compute({202});
    EXPECT_EQ(1u, m_Delivered.pixels.count(202));
    EXPECT_EQ(0u, m_Delivered.pixels.count(201));
}

TEST(SubstanceLinker, RenumbersCollidingUIDsAndShufflesChannels)
{
    // Static because the collision callback has no user pointer, and a lambda without captures can
    // still reach a static. It keeps its contents between runs in one process, hence the clear.
    static std::vector<std::array<UInt32, 3>> collisions;
    collisions.clear();
    const std::vector<UInt8> package = WriteGraph(CheckerMixGraph());
    LinkerContext* context;
    LinkerHandle* linker;
    ASSERT_EQ(kOk, LinkerContextInit(&context, kLinkerVersion, 27));
    ASSERT_EQ(kOk, LinkerContextSetCallback(context, kLinkerCallbackUIDCollision,
                                            [](UInt32 kind, UInt32 oldUid, UInt32 newUid) {
                                                collisions.push_back({kind, oldUid, newUid});
                                            }));
    ASSERT_EQ(kOk, LinkerHandleInit(&linker, context));
    ASSERT_EQ(kOk, LinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    EXPECT_TRUE(collisions.empty());
    ASSERT_EQ(kOk, LinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    // Both inputs and both outputs of the second push collide, each with a new UID.
    ASSERT_EQ(4u, collisions.size());
    // The order is part of what is checked: the two inputs are reported first, as entries 0 and 1,
    // then the two outputs, as entries 2 and 3.
    EXPECT_EQ(kLinkerUIDInput, collisions[0][0]);
    EXPECT_EQ(101u, collisions[0][1]);
    EXPECT_EQ(kLinkerUIDOutput, collisions[2][0]);
    EXPECT_EQ(201u, collisions[2][1]);
    // The new UID given to the second copy's 201. UID 201 itself still names the first copy's mix
    // output.
    const UInt32 secondMix = collisions[2][2];

    // The second copy's mix output, stored as ARGB with its alpha inverted.
    ShuffleDesc desc = {};
    // Indexed by destination slot: slot 0 takes source channel 3 (alpha), and slots 1 to 3 take 0
    // to 2 (red, green, blue).
    const UInt32 sourceChannels[4] = {3, 0, 1, 2};
    for (int slot = 0; slot < 4; ++slot)
        desc.channels[slot] = {secondMix, sourceChannels[slot], {0.0f, 1.0f}};
    // lerp(1, 0, a) is 1 - a, which inverts the alpha. floatsUsed covers the whole description, so
    // the other three slots need the pair 0, 1, which leaves their value as it is.
    desc.channels[0].floats[0] = 1.0f;
    desc.channels[0].floats[1] = 0.0f;
    desc.floatsUsed = 1;
    UInt32 shuffled = 0;
    // Nine levels are the full chain of a 256 x 256 output, 256 down to 1.
    ASSERT_EQ(kOk, LinkerHandleShuffleOutputs(linker, &shuffled, 0, 9, 2, &desc));
    // Pixel format 7 is refused. The select below uses shuffled again, so the test also relies on
    // a refused shuffle leaving the first UID in it.
    EXPECT_EQ(kErrorUnsupported, LinkerHandleShuffleOutputs(linker, &shuffled, 7, 1, 2, &desc));
    EXPECT_EQ(kErrorNotFound, LinkerHandleSelectOutputs(linker, kLinkerSelectSelect, 999));
    // The only output selected, so the linked data keeps neither the source output secondMix nor
    // the first copy's outputs.
    ASSERT_EQ(kOk, LinkerHandleSelectOutputs(linker, kLinkerSelectSelect, shuffled));
    const SInt32 constant[4] = {0, 0, 0, 0};
    // UID 102 is the first copy's tint, as the second copy's was renumbered. The shuffled output
    // does not read it, so the texels checked below do not depend on it. All-zero bits mean zero
    // both as integers and as floats.
    ASSERT_EQ(kOk, LinkerHandleSetConstantInput(linker, 102, constant));
    const void* linked;
    size_t size;
    ASSERT_EQ(kOk, LinkerHandleLink(linker, &linked, &size));

    // Static so that the capture-free callback can reach them, as no user pointer is passed. Each
    // delivery overwrites the last, which is enough for the single output computed here.
    static std::vector<UInt8> pixels;
    static UInt32 mips = 0;
    ContextCallbacks callbacks = {[](size_t bytes, size_t) { return std::malloc(bytes); }, std::free,
                                  [](Handle*, UInt32, const OutputTexture& texture, void*) {
                                      pixels.assign(texture.pixels, texture.pixels + texture.size);
                                      mips = texture.mipCount;
                                      std::free(texture.pixels);
                                  },
                                  nullptr};
    Context* engine;
    Handle* handle;
    ASSERT_EQ(kOk, ContextInit(&engine, callbacks));
    // Kept whole, the linked data also opens with the size its header records.
    ASSERT_EQ(kOk, HandleInit(&handle, engine, linked, 0, nullptr));
    // The constant input is not one of the handle's: three inputs remain.
    InputDesc desc0;
    // Two pushes of two inputs less the constant leave indices 0 to 2. The first copy's mixColour
    // still counts, although no selected output reads it.
    EXPECT_EQ(kOk, HandleGetInputDesc(handle, 2, &desc0));
    EXPECT_EQ(kErrorNotFound, HandleGetInputDesc(handle, 3, &desc0));
    // An output that was read by the shuffle but not itself selected cannot be computed.
    EXPECT_EQ(kErrorNotFound, HandlePushOutputs(handle, kPushOutputsToCompute, &secondMix, 1, 0));
    ASSERT_EQ(kOk, HandlePushOutputs(handle, kPushOutputsToCompute, &shuffled, 1, 0));
    ASSERT_EQ(kOk, HandleCompute(handle, 0));
    EXPECT_EQ(9u, mips);
    // The sum of 4 * side * side for sides 256 down to 1: 87,381 texels, or 349,524 bytes.
    size_t expectedSize = 0;
    for (UInt32 level = 0; level < 9; ++level)
        expectedSize += size_t(256 >> level) * (256 >> level) * 4;
    ASSERT_EQ(expectedSize, pixels.size());
    // Texel (0, 0) is an even cell: mixed RGB (0.25, 0, 0), alpha 1, stored (1 - A, R, G, B).
    const UInt8 first[4] = {0, Expected(0.25f), 0, 0};
    EXPECT_EQ(0, std::memcmp(first, pixels.data(), 4));
    // The 1 x 1 level is the average of the checker: half the cells white.
    const UInt8* last = pixels.data() + expectedSize - 4;
    // Levels run from largest to smallest, so the last four bytes are the 1 x 1 level, and byte 1
    // is red in the shuffled order. The value is 0.625, or 159; the tolerance of 1 leaves room for
    // rounding in the averages.
    EXPECT_NEAR(Expected(0.25f + 0.75f * 0.5f), last[1], 1);

    HandleRelease(handle);
    ContextRelease(engine);
    LinkerHandleRelease(linker);
    LinkerContextRelease(context);
}

// The mip count of a shuffled output: 0 gives the whole chain (16 x 16 down to 1 x 1: 1,364
// bytes), a count beyond the chain gives the chain, any other the levels asked for.
TEST(SubstanceLinker, MipCountZeroGivesTheWholeChain)
{
    Graph graph;
    GraphNode grey;
    // The kind is left at its default, which evaluates as a uniform colour taken from parameters 0
    // to 3.
    grey.params[0] = grey.params[1] = grey.params[2] = grey.params[3] = 0.5f;
    graph.nodes = {grey};
    graph.outputs.push_back({201, 0, 4, 4});
    const std::vector<UInt8> package = WriteGraph(graph);
    LinkerContext* context;
    LinkerHandle* linker;
    ASSERT_EQ(kOk, LinkerContextInit(&context, kLinkerVersion, 27));
    ASSERT_EQ(kOk, LinkerHandleInit(&linker, context));
    ASSERT_EQ(kOk, LinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    // The mip count asked for, the levels expected and their total bytes. The levels of 16 x 16
    // take 1024, 256, 64, 16 and 4 bytes, so three levels make 1344 and all five make 1364.
    const struct
    {
        UInt32 asked, levels;
        size_t bytes;
    } cases[] = {{0, 5, 1364}, {1, 1, 1024}, {3, 3, 1344}, {9, 5, 1364}};
    // Each slot takes the channel of its own number, and floatsUsed stays 0, so this shuffle
    // copies the output unchanged and only the mip count varies between cases.
    ShuffleDesc desc = {};
    for (int slot = 0; slot < 4; ++slot)
        desc.channels[slot] = {201, UInt32(slot), {0.0f, 1.0f}};
    std::vector<UInt32> uids;
    for (const auto& c : cases)
    {
        // Each shuffle of the same source makes an output with its own UID, so all four cases can
        // sit in one linked result and be computed together. uids keeps the order of cases, which
        // the checks below index by.
        UInt32 uid = 0;
        ASSERT_EQ(kOk, LinkerHandleShuffleOutputs(linker, &uid, 0, c.asked, 2, &desc));
        ASSERT_EQ(kOk, LinkerHandleSelectOutputs(linker, kLinkerSelectSelect, uid));
        uids.push_back(uid);
    }
    const void* linked;
    size_t size;
    ASSERT_EQ(kOk, LinkerHandleLink(linker, &linked, &size));
    // Static for the capture-free callback, and reset because a static outlives one run of the
    // test.
    static Delivered delivered;
    delivered = Delivered();
    ContextCallbacks callbacks = {[](size_t bytes, size_t) { return std::malloc(bytes); }, std::free,
                                  [](Handle*, UInt32 uid, const OutputTexture& texture, void*) {
                                      delivered.pixels[uid].assign(texture.pixels, texture.pixels + texture.size);
                                      delivered.mips[uid] = texture.mipCount;
                                      std::free(texture.pixels);
                                  },
                                  nullptr};
    Context* engine;
    Handle* handle;
    ASSERT_EQ(kOk, ContextInit(&engine, callbacks));
    ASSERT_EQ(kOk, HandleInit(&handle, engine, linked, size, nullptr));
    ASSERT_EQ(kOk, HandlePushOutputs(handle, kPushOutputsToCompute, uids.data(), UInt32(uids.size()), 0));
    ASSERT_EQ(kOk, HandleCompute(handle, 0));
    for (size_t i = 0; i < uids.size(); ++i)
    {
        EXPECT_EQ(cases[i].levels, delivered.mips[uids[i]]) << cases[i].asked;
        ASSERT_EQ(cases[i].bytes, delivered.pixels[uids[i]].size()) << cases[i].asked;
        // Every level of a uniform grey is that grey.
        EXPECT_EQ(Expected(0.5f), delivered.pixels[uids[i]].back()) << cases[i].asked;
    }
    HandleRelease(handle);
    ContextRelease(engine);
    LinkerHandleRelease(linker);
    LinkerContextRelease(context);
}

// Damaged packages are refused with a message, before anything is reserved for their counts.
TEST(ProceduralGraph, DamagedPackagesAreRefused)
{
    const std::vector<UInt8> good = WriteGraph(CheckerMixGraph());
    Graph graph;
    std::string error;
    ASSERT_TRUE(ReadGraph(good.data(), good.size(), graph, error)) << error;
    // Reading and writing again gives the same bytes, so the reader loses nothing of what the
    // writer stores.
    EXPECT_EQ(good, WriteGraph(graph));

    // Damages a copy of the good package by overwriting four bytes at a byte offset. memcpy is
    // needed because fields are packed and may be unaligned, such as the name length at 25.
    auto withU32 = [&](size_t at, UInt32 value) {
        std::vector<UInt8> bytes = good;
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    // Each of the two inputs takes a 4-byte UID, a type byte, a 4-byte name length, the name and
    // four floats, after a 20-byte header: 20 + 50 + 9 + 4 = 83. The first name length is
    // therefore at 20 + 4 + 1 = 25.
    const size_t inputsEnd = 20 + 2 * (4 + 1 + 4 + 16) + std::strlen("mixColour") + std::strlen("tint");
    // A node takes 45 bytes, with its first source at offset 1, its parameters from 9 and its
    // bound input at 41. The second node, the mix, starts at 128. These offsets must follow any
    // change to the package format or to CheckerMixGraph.
    const size_t secondNode = inputsEnd + 45;
    // One damaged package and the exact message it must give, so a case fails if some other check
    // refuses it first. For example, 200 nodes pass the limit on counts but would need 9,000
    // bytes, and the mix, node 1, may read node 0 but neither itself nor node 2.
    struct Case
    {
        const char* what;
        std::vector<UInt8> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "the package ends inside its header"},
        {"wrong magic", withU32(0, 0x12345678), "the data is not a procedural package"},
        {"unknown version", withU32(4, 2), "the package's version is not known"},
        {"a billion inputs", withU32(8, 1000000000), "the package holds more inputs, nodes or outputs than allowed"},
        {"counts past the end", withU32(12, 200), "the package's counts do not fit its size"},
        {"truncated", std::vector<UInt8>(good.begin(), good.end() - 1), "the package ends inside an output"},
        {"trailing bytes",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         }(),
         "the package has bytes after its outputs"},
        {"long name", withU32(25, 1000), "the package ends inside an input or an input's name is too long"},
        {"forward source", withU32(secondNode + 1, 2), "a node reads a node that does not come before it"},
        {"self source", withU32(secondNode + 1, 1), "a node reads a node that does not come before it"},
        {"bound past inputs", withU32(secondNode + 41, 3), "a node is bound to an input that does not exist"},
        {"zero checker cells", withU32(inputsEnd + 9, 0), "a checker node's cell count is out of range"},
        {"NaN parameter", withU32(secondNode + 9, 0x7FC00000), "a node's parameter is not a finite number"},
        {"huge output",
         [&] {
             // The last byte of the package is the last output's height as a power of two, so 12
             // asks for 4096 rows.
             auto b = good;
             b[b.size() - 1] = 12;
             return b;
         }(),
         "an output is larger than allowed"},
        {"output past nodes", withU32(good.size() - 6, 3), "an output reads a node that does not exist"},
    };
    for (const Case& c : cases)
    {
        // Without this, the message of the case before could satisfy the comparison.
        error.clear();
        EXPECT_FALSE(ReadGraph(c.bytes.data(), c.bytes.size(), graph, error)) << c.what;
        EXPECT_EQ(c.message, error) << c.what;
    }

    // Outputs that would take too much memory to evaluate.
    Graph heavy = CheckerMixGraph();
    // Each added output is 1024 x 1024, which passes the limit on a single output; it is the total
    // that is refused. The UIDs 300 to 307 keep clear of 201 and 202.
    for (int i = 0; i < 8; ++i)
        heavy.outputs.push_back({UInt32(300 + i), 1, 10, 10});
    const std::vector<UInt8> heavyBytes = WriteGraph(heavy);
    EXPECT_FALSE(ReadGraph(heavyBytes.data(), heavyBytes.size(), graph, error));
    EXPECT_EQ("the outputs need more memory to evaluate than allowed", error);
}

// An image input read at 4 x 4 through an image node, blended half toward white, at 4 x 4 and at
// 8 x 8 (nearest texel).
Graph ImageGraph()
{
    // The image input's first two values are powers of two, so 2, 2 means 4 x 4. Output 201 reads
    // the image node directly, and 202 reads the blend at 2^3 = 8 texels a side.
    Graph graph;
    graph.inputs.push_back({101, kInputImage, "picture", {2, 2, 0, 0}});
    GraphNode image;
    image.kind = NodeKind::kImage;
    image.boundInput = 1;
    GraphNode white;
    white.params[0] = white.params[1] = white.params[2] = white.params[3] = 1.0f;
    GraphNode blend;
    blend.kind = NodeKind::kBlend;
    blend.sourceA = 0;
    blend.sourceB = 1;
    blend.params[0] = 0.5f;
    graph.nodes = {image, white, blend};
    graph.outputs.push_back({201, 0, 2, 2});
    graph.outputs.push_back({202, 2, 3, 3});
    return graph;
}

// The texels of an image input come out of an image node as they went in, scaled by nearest
// texel to the output's size, the image's top row in the output's last (the engine's textures
// keep their bottom row first); a handle without an image gives black, and an image of another
// size than the one the input is read at is refused.
TEST_F(KitFixture, AnImageInputReachesTheOutputsThatReadIt)
{
    // The first computation runs before any image is set, so it shows the opaque black that stands
    // for a missing one.
    Open(WriteGraph(ImageGraph()));
    Compute({201});
    ASSERT_EQ(64u, m_Delivered.pixels[201].size());
    for (size_t t = 0; t < 16; ++t)
        EXPECT_EQ((std::vector<UInt8>{0, 0, 0, 255}), std::vector<UInt8>(m_Delivered.pixels[201].begin() + t * 4,
                                                                         m_Delivered.pixels[201].begin() + t * 4 + 4))
            << t;

    // Rows 20 bytes apart, the last 4 bytes of each unused.
    std::vector<UInt8> rows(4 * 20, 0xEE);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Rows are stepped by 20 bytes rather than 16. A reader that ignored the row pitch
            // would pick up the 0xEE filler, which no texel contains.
            UInt8* texel = &rows[size_t(y) * 20 + size_t(x) * 4];
            // Red encodes the column and green the row, so each texel is unique and a mirrored or
            // transposed result cannot pass. The largest value is 180, which fits a byte.
            texel[0] = UInt8(x * 60);
            texel[1] = UInt8(y * 60);
            texel[2] = 30;
            texel[3] = 255;
        }
    InputImage image = {4, 4, 20, 0, rows.data()};
    ASSERT_EQ(kOk, HandleSetInput(m_Handle, kSetInputValue, 0, kInputImage, &image, 0));
    Compute({201, 202});
    // Image row y is looked for in output row 3 - y: the top row, y = 0, starts at byte 3 * 4 * 4
    // = 48 of the output.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(
                0, std::memcmp(&m_Delivered.pixels[201][size_t((3 - y) * 4 + x) * 4], &rows[size_t(y) * 20 + x * 4], 4))
                << x << "," << y;
    // Texel (5, 5) of 8 x 8 reads image texel (2, 1), half toward white.
    const UInt8* blended = &m_Delivered.pixels[202][size_t(5 * 8 + 5) * 4];
    // Halving gives column 2 and output row 2, which is image row 3 - 2 = 1, so red is 120 and
    // green 60. Blended with 255 they come to 187.5 and 157.5, both on a rounding boundary, so the
    // way the floats round decides the byte.
    EXPECT_EQ(Expected((120 / 255.0f + 1.0f) / 2), blended[0]);
    EXPECT_EQ(Expected((60 / 255.0f + 1.0f) / 2), blended[1]);

    // 8 x 4 at 32 bytes a row would span 128 bytes while rows holds 80, so the refusal has to come
    // before any texel is read.
    InputImage wrong = {8, 4, 32, 0, rows.data()};
    EXPECT_EQ(kErrorInvalidArgument, HandleSetInput(m_Handle, kSetInputValue, 0, kInputImage, &wrong, 0));
    InputImage none = {4, 4, 16, 0, nullptr};
    EXPECT_EQ(kErrorInvalidArgument, HandleSetInput(m_Handle, kSetInputValue, 0, kInputImage, &none, 0));
    // The type passed must match the input's own; an image input does not accept four floats.
    EXPECT_EQ(kErrorInvalidArgument, HandleSetInput(m_Handle, kSetInputValue, 0, kInputFloat4, &image, 0));
    InputDesc desc;
    ASSERT_EQ(kOk, HandleGetInputDesc(m_Handle, 0, &desc));
    // The description still gives the size to supply, as powers of two, after an image has been
    // set.
    EXPECT_EQ(2.0f, desc.defaultValue[0]);
    EXPECT_EQ(2.0f, desc.defaultValue[1]);
}

// Image nodes read image inputs only, no other node reads one, and an image input's size is a
// whole power of two within the output limit.
TEST(ProceduralGraph, ImageInputsAndNodesAreChecked)
{
    struct Case
    {
        const char* what;
        // Makes one edit to a sound graph. A plain function pointer is enough because the edits
        // capture nothing.
        void (*damage)(Graph&);
        const char* message;
    } cases[] = {
        {"image node unbound", [](Graph& g) { g.nodes[0].boundInput = 0; },
         "an image node is not bound to an image input"},
        {"image node on a float input",
         [](Graph& g) {
             g.inputs.push_back({102, kInputFloat1, "f", {0, 0, 0, 0}});
             // The added float input is second in the list, so the one-based 2 names an input that
             // exists and the refusal must come from its type.
             g.nodes[0].boundInput = 2;
         },
         "an image node is not bound to an image input"},
        {"mix on an image input", [](Graph& g) { g.nodes[1].boundInput = 1; }, "a node is bound to an image input"},
        {"image too wide", [](Graph& g) { g.inputs[0].value[0] = 12; }, "an image input's size is out of range"},
        {"image half a power", [](Graph& g) { g.inputs[0].value[1] = 1.5f; }, "an image input's size is out of range"},
        {"image of negative size", [](Graph& g) { g.inputs[0].value[1] = -1; },
         "an image input's size is out of range"},
        {"images past the budget",
         [](Graph& g) {
             // 11 is within the size limit, since 12 is the value refused above, so it is the
             // memory total that refuses the package: image inputs count toward it along with the
             // outputs.
             g.inputs[0].value[0] = g.inputs[0].value[1] = 11;
             g.inputs.push_back({102, kInputImage, "second", {11, 11, 0, 0}});
         },
         "the outputs need more memory to evaluate than allowed"},
    };
    for (const Case& c : cases)
    {
        // A fresh graph for each case, so the damage does not add up.
        Graph graph = ImageGraph();
        c.damage(graph);
        // The writer is relied on to store the damaged graph as it is; the checks under test are
        // the reader's.
        const std::vector<UInt8> bytes = WriteGraph(graph);
        Graph read;
        std::string error;
        EXPECT_FALSE(ReadGraph(bytes.data(), bytes.size(), read, error)) << c.what;
        EXPECT_EQ(c.message, error) << c.what;
    }
}

TEST(ProceduralGraph, NormalNodeTurnsHeightSlopesIntoNormals)
{
    Graph graph;
    GraphNode checker;
    checker.kind = NodeKind::kChecker;
    checker.params[0] = 2;
    checker.params[4] = checker.params[5] = checker.params[6] = checker.params[7] = 1.0f;
    GraphNode normal;
    normal.kind = NodeKind::kNormal;
    normal.sourceA = 0;
    // The strength that scales the height differences; 1 keeps the slopes worked out below as they
    // are.
    normal.params[0] = 1.0f;
    graph.nodes = {checker, normal};
    graph.outputs.push_back({1, 1, 2, 2});
    // 4 x 4 of 2 x 2 cells: every texel has one white and one black neighbour along each axis.
    const std::vector<UInt8> texels = EvaluateOutput(graph, {}, 0);
    // Evaluated directly, without linker or engine: 4 x 4 texels of four bytes.
    ASSERT_EQ(64u, texels.size());
    // At (0, 0): h(x+1) = 0, h(x-1) = h(3) = 1 -> dx = -1; likewise dy = -1: n = (1, 1, 1) / sqrt 3.
    const float n = 1.0f / std::sqrt(3.0f);
    // Components from -1 to 1 are stored as n * 0.5 + 0.5, so 0.577 becomes 0.789, or byte 201.
    // The result also depends on neighbours wrapping round the edge: without that, x - 1 at column
    // 0 would not read the white column 3.
    EXPECT_EQ(Expected(n * 0.5f + 0.5f), texels[0]);
    EXPECT_EQ(Expected(n * 0.5f + 0.5f), texels[1]);
    EXPECT_EQ(Expected(n * 0.5f + 0.5f), texels[2]);
    EXPECT_EQ(255, texels[3]);
}
} // namespace
