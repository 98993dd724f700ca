/*
 * Drives the Metal-shaped layer end to end on the machine's Vulkan device and checks what comes
 * back on the CPU. The rendering tests share one path: make a command buffer from the queue,
 * encode a pass or a blit, end the encoder, commit, wait, then compare bytes read from a texture
 * or a shared buffer. A second group checks when and on which thread completion handlers run,
 * using commit order as the rule. The rest covers refused input, compile messages and SPIR-V
 * reflection; the reflection test calls the compiler directly and needs no device.
 */
#include "Platform/Metal/MTLCommandBuffer.h"
#include "Platform/Metal/MTLSpirv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace
{
// A quad over the whole target: position in xy, texture coordinate in zw (as the device's blit).
const char* kCopyProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_pos;
out highp vec2 uv;
void main()
{
    gl_Position = vec4(in_pos.xy, 0.0, 1.0);
    uv = in_pos.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D tex;
uniform lowp vec4 _Tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main()
{
    fragColor = texture(tex, uv) * _Tint;
}
#endif
)";

// Four vertices of four floats: top left, bottom left, bottom right, top right. The v coordinate
// is 0 where y is 1, so an exact copy comes out only if y = 1 lands on the target's first row.
const float kQuad[] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
// Two triangles that share the diagonal from vertex 0 to vertex 2, both wound the same way round.
const uint16_t kQuadIndices[] = {0, 1, 2, 2, 3, 0};

// gtest builds a new fixture object for each test, so a test may drop or replace the queue without
// affecting the next one. The device is the process-wide one and carries its state, such as its
// submission count, from test to test.
class MTLDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        device = MTLCreateSystemDefaultDevice();
        // A skip in SetUp keeps the test body from running, which is why the tests use device and
        // queue without checking them for null.
        if (device == nullptr)
            GTEST_SKIP() << "no Vulkan device";
        queue = device->newCommandQueue();
    }

    // A square texture with the descriptor's defaults for everything but format and size.
    std::shared_ptr<MTLTexture> Target(uint32_t size, MTLPixelFormat format = MTLPixelFormatRGBA8Unorm)
    {
        MTLTextureDescriptor descriptor;
        descriptor.pixelFormat = format;
        descriptor.width = descriptor.height = size;
        return device->newTexture(descriptor);
    }

    // Returns level 0 as tightly packed rows, so pixel (x, y) starts at byte (y * width + x) * 4.
    // The buffer is sized for formats of four bytes a pixel; a wider format would not fit in it.
    std::vector<uint8_t> Read(MTLTexture& texture)
    {
        std::vector<uint8_t> pixels(size_t(texture.width()) * texture.height() * 4);
        texture.getBytes(pixels.data(), texture.width() * 4,
                         MTLRegion{{0, 0, 0}, {texture.width(), texture.height(), 1}}, 0);
        return pixels;
    }

    std::shared_ptr<MTLDevice> device;
    std::shared_ptr<MTLCommandQueue> queue;
};

TEST_F(MTLDeviceTest, ClearingAPassReadsBackTheClearColour)
{
    std::shared_ptr<MTLTexture> target = Target(16);
    ASSERT_NE(nullptr, target);
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = MTLLoadActionClear;
    pass.colorAttachments[0].storeAction = MTLStoreActionStore;
    pass.colorAttachments[0].clearColor = MTLClearColor{0.25, 0.5, 0.75, 1.0};
    std::shared_ptr<MTLCommandBuffer> commands = queue->commandBuffer();
    // No draw is recorded: the clear is the pass's load action, so opening and ending the encoder
    // is enough to write the colour.
    commands->renderCommandEncoder(pass)->endEncoding();
    // Atomic because the handler may run on the queue's completion thread. Capturing it by
    // reference works because the wait below returns only after the handlers have run.
    std::atomic<int> completed{0};
    commands->addCompletedHandler([&](MTLCommandBuffer&) { ++completed; });
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_EQ(1, completed.load());
    EXPECT_EQ(MTLCommandBufferStatusCompleted, commands->status());

    const std::vector<uint8_t> pixels = Read(*target);
    const float expected[] = {0.25F, 0.5F, 0.75F, 1.0F};
    // Eight-bit channels cannot hold these values exactly: 0.25 * 255 is 63.75, stored as 63 or
    // 64, so the check allows one step of 1/255. The index modulo 4 picks the channel.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_NEAR(expected[i % 4], pixels[i] / 255.0F, 1.0F / 255.0F) << "byte " << i;
}

TEST_F(MTLDeviceTest, ATexturedQuadCopiesATextureExactly)
{
    const uint32_t size = 64;
    MTLTextureDescriptor sourceDescriptor;
    sourceDescriptor.width = sourceDescriptor.height = size;
    std::shared_ptr<MTLTexture> source = device->newTexture(sourceDescriptor);
    std::vector<uint8_t> pattern(size * size * 4);
    // A row is 256 bytes, and i * 37 modulo 256 repeats on each row; adding i / 256 makes the rows
    // differ. The first byte of row 0 is 0 and that of row 1 is (9472 + 1) & 0xFF = 1, so a
    // flipped or shifted copy does not match.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t((i * 37 + i / 256) & 0xFF);
    source->replaceRegion(MTLRegion{{0, 0, 0}, {size, size, 1}}, 0, 0, pattern.data(), size * 4);
    std::shared_ptr<MTLTexture> target = Target(size);

    MTLError error;
    std::shared_ptr<MTLLibrary> library = device->newLibraryWithSource(kCopyProgram, MTLCompileOptions(), error);
    ASSERT_NE(nullptr, library) << error.localizedFailureReason;
    MTLRenderPipelineDescriptor pipeline;
    pipeline.vertexFunction = library->newFunctionWithName("xlatMtlMain");
    ASSERT_NE(nullptr, pipeline.vertexFunction);
    // Both stages share the name; the library holds the vertex one first.
    for (const std::string& name : library->functionNames())
        EXPECT_EQ("xlatMtlMain", name);
    // Looking up the shared name in the first library yields the vertex function, so the fragment
    // function comes from a second library compiled for that stage alone. That library is a
    // temporary; the function outlives it through its own shared pointer.
    MTLCompileOptions fragmentOnly;
    fragmentOnly.onlyStage = MTLFunctionTypeFragment;
    pipeline.fragmentFunction =
        device->newLibraryWithSource(kCopyProgram, fragmentOnly, error)->newFunctionWithName("xlatMtlMain");
    ASSERT_EQ(MTLFunctionTypeFragment, pipeline.fragmentFunction->functionType());
    pipeline.vertexDescriptor = std::make_shared<MTLVertexDescriptor>();
    pipeline.vertexDescriptor->attributes[0] = {MTLVertexFormatFloat4, 0, 0};
    // The stride of 16 bytes is one vertex of kQuad, four 4-byte floats, which the single Float4
    // attribute reads whole.
    pipeline.vertexDescriptor->layouts[0] = {16, MTLVertexStepFunctionPerVertex, 1};
    // Must agree with the format of the texture the pass renders to, which is Target's default.
    pipeline.colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
    std::shared_ptr<MTLRenderPipelineState> state = device->newRenderPipelineState(pipeline, error);
    ASSERT_NE(nullptr, state) << error.localizedFailureReason;

    std::shared_ptr<MTLBuffer> vertices = device->newBufferWithBytes(kQuad, sizeof(kQuad));
    std::shared_ptr<MTLBuffer> indices = device->newBufferWithBytes(kQuadIndices, sizeof(kQuadIndices));
    // The loose uniform _Tint sits in the fragment stage's block at buffer index 0.
    const float tint[4] = {1, 1, 1, 1};
    // A tint of ones leaves each sampled texel unchanged, which the byte-for-byte comparison at
    // the end depends on.
    std::shared_ptr<MTLBuffer> constants = device->newBufferWithBytes(tint, sizeof(tint));
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    // The quad covers every pixel, so nothing of the target's earlier contents needs loading.
    pass.colorAttachments[0].loadAction = MTLLoadActionDontCare;
    std::shared_ptr<MTLCommandBuffer> commands = queue->commandBuffer();
    std::shared_ptr<MTLRenderCommandEncoder> encoder = commands->renderCommandEncoder(pass);
    ASSERT_EQ(nullptr, commands->blitCommandEncoder()) << "one encoder at a time";
    encoder->setRenderPipelineState(state);
    encoder->setVertexBuffer(vertices, 0, 0);
    encoder->setFragmentBuffer(constants, 0, 0);
    // No sampler is bound, so the device's placeholder stands in. Source and target are both 64
    // pixels wide and high, so pixel centres fall on texel centres (pixel 0 samples u = 0.5 / 64)
    // and filtering has nothing to blend.
    encoder->setFragmentTexture(source, 0);
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, indices, 0);
    encoder->endEncoding();
    EXPECT_EQ(1U, encoder->GetDrawCount());
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_EQ(pattern, Read(*target));
}

TEST_F(MTLDeviceTest, ABlitEncoderCopiesATextureIntoABuffer)
{
    std::shared_ptr<MTLTexture> target = Target(4);
    // In little-endian memory the bytes are FF 00 00 FF: full red, no green or blue, full alpha.
    const uint32_t red = 0xFF0000FFU;
    target->replaceRegion(MTLRegion{{1, 2, 0}, {1, 1, 1}}, 0, 0, &red, 4);
    std::shared_ptr<MTLBuffer> buffer = device->newBuffer(4 * 4 * 4);
    std::shared_ptr<MTLCommandBuffer> commands = queue->commandBuffer();
    std::shared_ptr<MTLBlitCommandEncoder> blit = commands->blitCommandEncoder();
    // Copies level 0 whole, from offset 0 with 16 bytes a row, which fills the 64-byte buffer with
    // no gaps.
    blit->copyFromTexture(target, 0, 0, MTLOrigin{}, MTLSize{4, 4, 1}, buffer, 0, 16);
    blit->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    const uint32_t* words = static_cast<const uint32_t*>(buffer->contents());
    // The texel written at x = 1, y = 2 is word 2 * 4 + 1 = 9. The others must be 0, so this also
    // relies on a new texture starting out zeroed.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i == 2 * 4 + 1 ? red : 0U, words[i]) << i;
}

// Writes and reads stay inside the image: a region past a level's edge, a level or a face the
// texture does not have is refused whole, and the texture keeps its contents.
TEST_F(MTLDeviceTest, RegionsOutsideTheImageAreNeitherWrittenNorRead)
{
    MTLTextureDescriptor descriptor;
    descriptor.textureType = MTLTextureTypeCube;
    descriptor.width = descriptor.height = 4;
    // Three levels of a 4x4 face are 4x4, 2x2 and 1x1; the cases below are measured against these
    // sizes.
    descriptor.mipmapLevelCount = 3;
    std::shared_ptr<MTLTexture> cube = device->newTexture(descriptor);
    ASSERT_NE(nullptr, cube);
    std::vector<uint32_t> white(16, 0xFFFFFFFFU);
    const struct
    {
        const char* what;
        MTLRegion region;
        uint32_t level, slice;
        bool fits;
    } cases[] = {
        {"level 0 of the last face", {{0, 0, 0}, {4, 4, 1}}, 0, 5, true},
        {"level 1 is 2x2", {{0, 0, 0}, {4, 4, 1}}, 1, 0, false},
        {"one texel past the edge", {{1, 0, 0}, {2, 1, 1}}, 2, 0, false},
        {"the last texel of level 2", {{0, 0, 0}, {1, 1, 1}}, 2, 3, true},
        {"no seventh face", {{0, 0, 0}, {1, 1, 1}}, 0, 6, false},
        {"no level 3", {{0, 0, 0}, {1, 1, 1}}, 3, 0, false},
        {"a cube has one depth image", {{0, 0, 1}, {1, 1, 1}}, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        // The row pitch stays at 16 bytes, four texels, whatever the region's width; the 16 white
        // words are enough for the largest region here.
        cube->replaceRegion(c.region, c.level, c.slice, white.data(), 16);
        // A marker value that differs from both white and zero, so a refused read shows as memory
        // left untouched.
        std::vector<uint32_t> read(16, 0x12345678U);
        cube->getBytes(read.data(), 16, c.region, c.level, c.slice);
        // Index texels - 1 is the region's last texel only because each region is either four
        // texels wide, the full pitch, or a single row. A 2x2 region would put its last texel at
        // index 5, not 3.
        const size_t texels = size_t(c.region.size.width) * c.region.size.height;
        EXPECT_EQ(c.fits ? 0xFFFFFFFFU : 0x12345678U, read[0]) << c.what;
        EXPECT_EQ(c.fits ? 0xFFFFFFFFU : 0x12345678U, read[texels - 1]) << c.what;
    }
    // Nothing reached the images the refused regions overlap.
    std::vector<uint32_t> level1(4, 1);
    // The second case tried to write 4x4 texels to this 2x2 level. Had it been clipped to fit
    // rather than refused, white would show here; the accepted cases wrote to other faces.
    cube->getBytes(level1.data(), 8, MTLRegion{{0, 0, 0}, {2, 2, 1}}, 1, 0);
    EXPECT_EQ(std::vector<uint32_t>(4, 0), level1);
}

TEST_F(MTLDeviceTest, CompileErrorsNameTheStageAndLine)
{
    MTLError error;
    const std::string broken = "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                               "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 c;\nvoid main() { c = nope; }\n"
                               "#endif\n";
    EXPECT_EQ(nullptr, device->newLibraryWithSource(broken, MTLCompileOptions(), error));
    EXPECT_EQ("Compilation failed", error.localizedDescription);
    // A find result of 0 means the reason starts with the stage and line, not merely that it
    // contains them.
    EXPECT_EQ(0U, error.localizedFailureReason.find("fragment:8:")) << error.localizedFailureReason;
    EXPECT_NE(std::string::npos, error.localizedFailureReason.find("nope"));
}

TEST_F(MTLDeviceTest, DamagedModulesAreRefused)
{
    MTLError error;
    std::vector<CompiledStage> stages;
    std::string why;
    std::string warnings;
    MTLCompileOptions options;
    ASSERT_TRUE(CompileGLSLToSpirv(kCopyProgram, options, stages, why, warnings)) << why;
    // The vertex stage's module, taken as a valid starting point that each case below damages in
    // one way.
    std::vector<uint32_t> words = stages[0].spirv;
    // The unaltered module must be accepted first; otherwise the refusals below would say nothing
    // about the damage.
    ASSERT_NE(nullptr, device->newLibraryWithData(words.data(), words.size() * 4, error));
    const struct
    {
        const char* what;
        std::vector<uint32_t> module;
        // Kept apart from the vector so that a case can give a byte length that is not a multiple
        // of four.
        size_t size;
    } cases[] = {
        {"not a whole word", words, words.size() * 4 - 1},
        {"only a header", std::vector<uint32_t>(words.begin(), words.begin() + 5), 20},
        {"wrong magic",
         [&] {
             auto w = words;
             // The first word of a SPIR-V module is its magic number.
             w[0] = 0x12345678;
             return w;
         }(),
         words.size() * 4},
        {"an instruction past the end",
         [&] {
             auto w = words;
             // The header is five words, so word 5 opens the first instruction. Its upper half is
             // the instruction's length in words and its lower half the opcode, which is kept: the
             // length becomes 65535 words, far beyond the end of this module.
             w[5] = 0xFFFF0000U | (w[5] & 0xFFFF);
             return w;
         }(),
         words.size() * 4},
        {"an empty instruction",
         [&] {
             auto w = words;
             // A length of zero words, on which a loop that steps by instruction length would
             // never move forward.
             w[5] = 0;
             return w;
         }(),
         words.size() * 4},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(nullptr, device->newLibraryWithData(c.module.data(), c.size, error)) << c.what;
        EXPECT_FALSE(error.localizedFailureReason.empty()) << c.what;
    }
}

TEST_F(MTLDeviceTest, CompletionHandlersRunInCommitOrder)
{
    std::vector<int> order;
    std::mutex mutex;
    std::vector<std::shared_ptr<MTLCommandBuffer>> buffers;
    for (int i = 0; i < 3; ++i)
    {
        std::shared_ptr<MTLCommandBuffer> commands = queue->commandBuffer();
        // The index is captured by value because it changes with the loop, while the mutex and the
        // vector are shared by reference and outlive the wait.
        commands->addCompletedHandler([&, i](MTLCommandBuffer&) {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
        });
        commands->commit();
        buffers.push_back(commands);
    }
    // Waiting for the last buffer is enough: with handlers in commit order, those of the earlier
    // two have run by then. If the order broke, the comparison below would see a wrong or short
    // list.
    buffers.back()->waitUntilCompleted();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
}

// A buffer committed and waited for at once has its handlers run by its committer, still after
// those of every buffer committed before it (by the completion thread or by other committers),
// and the completion thread goes on with the buffers committed after it.
TEST_F(MTLDeviceTest, ACommitterThatWaitsRunsItsHandlersInCommitOrder)
{
    for (int round = 0; round < 20; ++round)
    {
        std::mutex mutex;
        std::vector<int> order;
        // One slot for each buffer, holding the thread its handler ran on.
        std::vector<std::thread::id> threads(5);
        auto make = [&](int i) {
            std::shared_ptr<MTLCommandBuffer> commands = queue->commandBuffer();
            commands->addCompletedHandler([&, i](MTLCommandBuffer&) {
                // The first one is slow, so that the committers behind it must wait for their turn.
                if (i == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // Handlers of different buffers run on different threads here, so the vector is
                // guarded.
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
                threads[size_t(i)] = std::this_thread::get_id();
            });
            return commands;
        };
        // 0 and 3 go to the completion thread; 1 and 2 are committed by a thread each and waited
        // for at once, and so is 4, committed last, by this thread.
        std::shared_ptr<MTLCommandBuffer> first = make(0);
        first->commit();
        std::shared_ptr<MTLCommandBuffer> second = make(1);
        std::shared_ptr<MTLCommandBuffer> third = make(2);
        std::thread::id secondThread, thirdThread;
        std::thread a([&] {
            secondThread = std::this_thread::get_id();
            second->commitAndWaitUntilCompleted();
        });
        // The second commits before the third: commit order is what the handlers follow.
        while (second->status() == MTLCommandBufferStatusNotEnqueued)
            std::this_thread::yield();
        std::thread b([&] {
            thirdThread = std::this_thread::get_id();
            third->commitAndWaitUntilCompleted();
        });
        // The same wait as above, so that buffer 2 is committed before this thread commits buffer
        // 3.
        while (third->status() == MTLCommandBufferStatusNotEnqueued)
            std::this_thread::yield();
        std::shared_ptr<MTLCommandBuffer> fourth = make(3);
        fourth->commit();
        std::shared_ptr<MTLCommandBuffer> fifth = make(4);
        fifth->commitAndWaitUntilCompleted();
        // Joining also orders the threads' writes of secondThread and thirdThread before the reads
        // below.
        a.join();
        b.join();
        fourth->waitUntilCompleted();
        for (const auto& commands : {first, second, third, fourth, fifth})
            EXPECT_EQ(MTLCommandBufferStatusCompleted, commands->status()) << "round " << round;
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ((std::vector<int>{0, 1, 2, 3, 4}), order) << "round " << round;
        // Buffers committed and waited for in one call must run their handlers on the calling
        // thread, even though buffer 0's slow handler kept them waiting for their turn.
        EXPECT_EQ(secondThread, threads[1]);
        EXPECT_EQ(thirdThread, threads[2]);
        EXPECT_EQ(std::this_thread::get_id(), threads[4]);
        EXPECT_NE(std::this_thread::get_id(), threads[0]) << "the completion thread runs the plain commits";
        // Both plain commits are handled by one and the same completion thread, which must have
        // carried on after buffers 1 and 2 were handled elsewhere.
        EXPECT_EQ(threads[0], threads[3]);
    }
}

// The queue records its finished Vulkan command buffers again and signals with its fences again:
// each frame still draws and reads its own commands, also after a buffer that was dropped
// uncommitted in the middle of a pass.
TEST_F(MTLDeviceTest, CommandBuffersMadeAgainAfterCompletionDrawTheirOwnFrames)
{
    std::shared_ptr<MTLTexture> target = Target(4);
    std::shared_ptr<MTLBuffer> read = device->newBuffer(4);
    // Read after the texture and buffer are made, since creating a texture can submit work of its
    // own. Only the difference is compared, as the device is shared with the other tests.
    const uint64_t submissions = device->GetSubmissionCount();
    for (uint32_t frame = 0; frame < 8; ++frame)
    {
        if (frame == 3)
        {
            // Left while recording, its encoder open: nothing of it reaches the GPU.
            std::shared_ptr<MTLCommandBuffer> dropped = queue->commandBuffer();
            MTLRenderPassDescriptor pass;
            pass.colorAttachments[0].texture = target;
            pass.colorAttachments[0].loadAction = MTLLoadActionClear;
            // White, so that a leak of this pass into a later frame would show as 255 in the green
            // channel, which is expected to be 0.
            pass.colorAttachments[0].clearColor = MTLClearColor{1.0, 1.0, 1.0, 1.0};
            // Encoder and command buffer both go out of scope at the end of this block, with
            // neither endEncoding nor commit called.
            std::shared_ptr<MTLRenderCommandEncoder> encoder = dropped->renderCommandEncoder(pass);
            ASSERT_NE(nullptr, encoder);
        }
        // Gives 0, 30, 60 up to 210: a different red for each frame, so a stale recording replayed
        // from an earlier frame is noticed.
        const uint8_t level = uint8_t(frame * 30);
        MTLRenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = MTLLoadActionClear;
        pass.colorAttachments[0].storeAction = MTLStoreActionStore;
        pass.colorAttachments[0].clearColor = MTLClearColor{level / 255.0, 0.0, 0.0, 1.0};
        std::shared_ptr<MTLCommandBuffer> commands = queue->commandBuffer();
        commands->renderCommandEncoder(pass)->endEncoding();
        std::shared_ptr<MTLBlitCommandEncoder> blit = commands->blitCommandEncoder();
        // Reads one pixel back inside the same command buffer, after the pass. Going through
        // getBytes would run commands of its own and disturb the submission count checked at the
        // end.
        blit->copyFromTexture(target, 0, 0, MTLOrigin{2, 1, 0}, MTLSize{1, 1, 1}, read, 0, 4);
        blit->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        ASSERT_EQ(MTLCommandBufferStatusCompleted, commands->status()) << frame;
        // The one buffer is reused by each frame, so its contents belong to this frame only after
        // the wait above and before the next commit.
        const uint8_t* pixel = static_cast<const uint8_t*>(read->contents());
        EXPECT_EQ(level, pixel[0]) << "frame " << frame;
        EXPECT_EQ(0, pixel[1]) << "frame " << frame;
    }
    // Exactly one submission for each of the eight committed frames; the dropped buffer must add
    // none.
    EXPECT_EQ(submissions + 8, device->GetSubmissionCount());
}

// Whoever waits for a buffer, on any thread, returns only once its handlers have run, however
// late the completion thread runs them after the GPU has finished.
TEST_F(MTLDeviceTest, EveryWaiterSeesTheHandlersDone)
{
    for (int round = 0; round < 4; ++round)
    {
        std::shared_ptr<MTLCommandBuffer> commands = queue->commandBuffer();
        std::atomic<bool> handled{false};
        commands->addCompletedHandler([&handled](MTLCommandBuffer&) {
            // Stretches the time between the GPU finishing and the handler ending. A waiter
            // released by the GPU's completion alone would return in that gap and find handled
            // still false.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            handled = true;
        });
        commands->commit();
        std::vector<std::thread> waiters;
        std::atomic<int> early{0};
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&] {
                commands->waitUntilCompleted();
                if (!handled)
                    ++early;
            });
        commands->waitUntilCompleted();
        EXPECT_TRUE(handled) << "round " << round;
        // The waiters use locals of this round by reference, so they must end before the round
        // does; joining also makes the count in early final.
        for (std::thread& waiter : waiters)
            waiter.join();
        EXPECT_EQ(0, early.load()) << "round " << round;
        EXPECT_EQ(MTLCommandBufferStatusCompleted, commands->status());
    }
}

// A queue whose last reference is its committed buffer's ends on its completion thread, with that
// buffer, and the thread must not look at it afterwards (AddressSanitizer sees it if it does).
TEST_F(MTLDeviceTest, AQueueWhoseLastReferenceIsACommittedBufferEndsOnItsCompletionThread)
{
    // Lets go of the fixture's queue, leaving only the ones made below.
    queue.reset();
    for (int round = 0; round < 10; ++round)
    {
        std::shared_ptr<MTLCommandQueue> own = device->newCommandQueue();
        // Observes the queue without keeping it alive, so it expires when the last strong
        // reference goes.
        const std::weak_ptr<MTLCommandQueue> watch = own;
        std::promise<void> dropped;
        // Copied into the handler, so the handler keeps the shared state it waits on rather than
        // referring to this round's locals.
        std::shared_future<void> droppedFuture = dropped.get_future().share();
        std::shared_ptr<MTLCommandBuffer> commands = own->commandBuffer();
        // The handler holds the completion thread until this thread has let go of the queue.
        commands->addCompletedHandler([droppedFuture](MTLCommandBuffer&) { droppedFuture.wait(); });
        commands->commit();
        commands.reset();
        own.reset();
        // Must follow both resets. If the handler were released earlier, the buffer could finish
        // while this thread still held the queue, and the queue would end here instead of on its
        // completion thread.
        dropped.set_value();
        while (!watch.expired())
            std::this_thread::yield();
    }
}

TEST_F(MTLDeviceTest, SampleCountsAreTheDevicesOwn)
{
    EXPECT_TRUE(device->supportsTextureSampleCount(1));
    // Vulkan's sample count flags exist only for powers of two, so no device can offer 3.
    EXPECT_FALSE(device->supportsTextureSampleCount(3));
    EXPECT_FALSE(device->supportsTextureSampleCount(16));
}
} // namespace

namespace
{
TEST(MTLShaderCompiler, ReflectionGivesOffsetsBindingsAndInputLocations)
{
    const char* source = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0 * _MainTex_ST.xy; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _Mask;
uniform lowp vec4 _Color;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv) * texture(_Mask, uv).a * _Color; }
#endif
)";
    std::vector<CompiledStage> stages;
    std::string error, warnings;
    ASSERT_TRUE(CompileGLSLToSpirv(source, MTLCompileOptions(), stages, error, warnings)) << error;
    ASSERT_EQ(2U, stages.size());
    // Compiled together, both stages share one block of every loose uniform.
    const SpirvReflection& vertex = stages[0].reflection;
    // The 4x4 matrix takes 64 bytes and the two vec4 uniforms 16 each: 64 + 16 + 16 = 96.
    EXPECT_EQ(96U, vertex.blockSize);
    // Only the uniforms this stage uses are listed, though the block also has room for the
    // fragment stage's _Color.
    ASSERT_EQ(2U, vertex.uniforms.size());
    // Looked up by name so that the checks do not depend on the order in which reflection lists
    // them.
    std::map<std::string, SpirvReflection::Uniform> byName;
    for (const auto& uniform : vertex.uniforms)
        byName[uniform.name] = uniform;
    EXPECT_EQ(0U, byName["glstate_matrix_mvp"].offset);
    EXPECT_EQ(0x8B5C, byName["glstate_matrix_mvp"].glType); // a 4x4 float matrix
    EXPECT_EQ(64U, byName["_MainTex_ST"].offset);
    std::map<std::string, uint32_t> locations;
    for (const auto& input : vertex.inputs)
        locations[input.name] = input.location;
    // Locations follow the order in which the inputs are declared in the source.
    EXPECT_EQ((std::map<std::string, uint32_t>{{"in_POSITION0", 0}, {"in_TEXCOORD0", 1}}), locations);
    const SpirvReflection& fragment = stages[1].reflection;
    EXPECT_EQ(96U, fragment.blockSize);
    ASSERT_EQ(1U, fragment.uniforms.size());
    EXPECT_EQ("_Color", fragment.uniforms[0].name);
    // Follows the vertex stage's uniforms in the shared block: 64 for the matrix plus 16 for
    // _MainTex_ST.
    EXPECT_EQ(80U, fragment.uniforms[0].offset);
    ASSERT_EQ(2U, fragment.samplers.size());
    std::set<int> bindings;
    for (const auto& sampler : fragment.samplers)
        bindings.insert(sampler.binding);
    // Texture bindings start at kMTLTextureBindingBase, 16, so the two samplers take 16 and 17.
    // Comparing sets leaves open which sampler gets which.
    EXPECT_EQ((std::set<int>{16, 17}), bindings);
}
} // namespace
