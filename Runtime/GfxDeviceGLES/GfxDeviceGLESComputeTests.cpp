/*
 * Runs small compute programs on an OpenGL ES test device and checks their effects through buffer
 * and pixel readback, captured log messages and the memory barriers that reach GL. The fixture
 * makes the device, compiles a program and dispatches it with one output buffer, and the tests
 * build on those steps. Barrier tests swap the device's glMemoryBarrier pointer for a recorder
 * that shares two static variables with them, so the real pointer has to be stored before the
 * first barrier and the list cleared before counting. Where the hook goes in matters too: barriers
 * issued earlier are not counted.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/ComputeGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestDevice.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace GfxDeviceGLESComputeTestsDetail
{
// Writes u + (index, index, index, index) into element index of the buffer at binding 0.
const char* const kFillBufferProgram = "#version 310 es\n"
                                       "layout(local_size_x = 4) in;\n"
                                       "layout(std430, binding = 0) buffer Values { vec4 values[]; };\n"
                                       "uniform vec4 u;\n"
                                       "void main() { uint i = gl_GlobalInvocationID.x; "
                                       "values[i] = u + vec4(float(i)); }\n";

// Writes the draw arguments of one triangle.
const char* const kArgumentsProgram = "#version 310 es\n"
                                      "layout(local_size_x = 1) in;\n"
                                      "layout(std430, binding = 0) buffer Args { uint args[]; };\n"
                                      "void main() { args[0] = 3u; args[1] = 1u; args[2] = 0u; args[3] = 0u; }\n";

// Fills the image at unit 0: red x, green y, blue x ^ y, opaque.
const char* const kPatternProgram =
    "#version 310 es\n"
    "layout(local_size_x = 8, local_size_y = 8) in;\n"
    "layout(rgba8, binding = 0) writeonly uniform highp image2D target;\n"
    "void main() { ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
    " imageStore(target, p, vec4(float(p.x), float(p.y), float((p.x ^ p.y) & 255), 255.0) / 255.0); }\n";

// The scene's quads, coloured by the texel under each fragment of the texture at unit 0.
const char* const kSampleProgram = "#version 310 es\n"
                                   "#ifdef VERTEX\n"
                                   "in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nuniform mat4 glstate_matrix_mvp;\n"
                                   "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "precision highp float;\nuniform highp sampler2D tex;\nout vec4 o;\n"
                                   "void main() { o = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }\n"
                                   "#endif\n";

// Counts each invocation on the atomic counter at binding 0, offset 0.
const char* const kCountProgram = "#version 310 es\n"
                                  "layout(local_size_x = 1) in;\n"
                                  "layout(binding = 0, offset = 0) uniform atomic_uint counted;\n"
                                  "void main() { atomicCounterIncrement(counted); }\n";

// Holds one entry per recorded glMemoryBarrier call, in call order. It outlives a test, so a test
// clears it before it counts.
std::vector<GLbitfield> s_Barriers;
// Has to be set from the hook's Saved() before any barrier is issued, because the recorder calls
// it without a null check.
PFNGLMEMORYBARRIERPROC s_RealMemoryBarrier = nullptr;
// GL entry points are plain function pointers with no user data, which is why the recorder keeps
// its state in statics. It forwards each call so that the GPU still synchronises and the results
// read back later are valid.
void GL_APIENTRY RecordMemoryBarrier(GLbitfield barriers)
{
    s_Barriers.push_back(barriers);
    s_RealMemoryBarrier(barriers);
}

class GfxDeviceGLESCompute : public GfxDeviceGLESTest
{
protected:
    // An OpenGL ES 3.1 device.
    GfxDeviceGLES& MakeComputeDevice()
    {
        GfxDeviceGLES& device = MakeGLESDevice(4);
        // EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and do
        // not compile in a function that returns one.
        EXPECT_TRUE(GetGraphicsCaps().hasComputeShaders);
        return device;
    }

    // Compiles the source and hands the handle to the test, which destroys it. The length passed
    // leaves out the terminating zero.
    ComputeProgramHandle Program(GfxDeviceGLES& device, const char* source)
    {
        ComputeProgramHandle program =
            device.CreateComputeProgram(reinterpret_cast<const UInt8*>(source), std::strlen(source));
        EXPECT_TRUE(program.IsValid());
        return program;
    }

    // The dispatch's output buffer at storage binding 0.
    void WriteBuffer(GfxDeviceGLES& device, ComputeProgramHandle program, ComputeBufferID buffer, int groups)
    {
        const int binding = 0;
        // The last group of arguments lists what the kernel writes: one buffer and its binding.
        // The group before it, for buffers that are only read, stays empty here.
        device.UpdateComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1, &buffer, &binding,
                                      nullptr);
        // The number of elements written is groups times the kernel's local size: one group of the
        // fill program, with local size 4, writes elements 0 to 3.
        device.DispatchComputeProgram(program, groups, 1, 1);
    }
};
} // namespace GfxDeviceGLESComputeTestsDetail
using namespace GfxDeviceGLESComputeTestsDetail;

TEST_F(GfxDeviceGLESCompute, RandomWriteTargetsTakeEightSlotsAndAnotherIndexChangesNothing)
{
    GfxDeviceGLES& device = MakeComputeDevice();
    EXPECT_FALSE(device.HasActiveRandomWriteTargets());
    LogCapture log;
    // 8 is one past the last slot and -1 one before the first, so both ends of the range are
    // tried, one with a texture and one with a buffer.
    device.SetRandomWriteTargetTexture(8, 5);
    device.SetRandomWriteTargetBuffer(-1, 5);
    // Has to be fatal, because the next line indexes the first entry.
    ASSERT_EQ(2U, log.Entries().size());
    EXPECT_EQ("Random write target index out of bounds", log.Entries()[0].message);
    EXPECT_FALSE(device.HasActiveRandomWriteTargets());
    // Slot 7 is the highest valid index; filling it alone is enough for the device to report
    // active targets.
    device.SetRandomWriteTargetBuffer(7, 5);
    EXPECT_TRUE(device.HasActiveRandomWriteTargets());
    device.ClearRandomWriteTargets();
    EXPECT_FALSE(device.HasActiveRandomWriteTargets());
}

TEST_F(GfxDeviceGLESCompute, WithoutComputeShadersNothingIsCreated)
{
    GfxDeviceGLES& device = MakeGLESDevice(3); // OpenGL ES 3.0
    ASSERT_FALSE(GetGraphicsCaps().hasComputeShaders);
    const ComputeProgramHandle program = device.CreateComputeProgram(reinterpret_cast<const UInt8*>(kFillBufferProgram),
                                                                     std::strlen(kFillBufferProgram));
    EXPECT_FALSE(program.IsValid());
    // An ID is handed out even without compute support. It is creating the buffer behind it that
    // has no effect, so the lookup below finds nothing.
    const ComputeBufferID id = device.CreateComputeBufferID();
    device.CreateComputeBuffer(id, 4, 16, 0);
    EXPECT_EQ(nullptr, device.FindComputeBuffer(id));
    const UInt32 size = 64;
    // Starts at a nonzero value so that the 0 checked below must have been written by the call.
    ComputeBufferID constants = 99;
    device.CreateComputeConstantBuffers(1, &size, &constants);
    EXPECT_EQ(0U, constants);
}

TEST_F(GfxDeviceGLESCompute, AUniformTakesTheExpectedElementsOfLongerDataAndRefusesShorterData)
{
    GfxDeviceGLES& device = MakeComputeDevice();
    ComputeProgramHandle program = Program(device, kFillBufferProgram);
    // Looks into the device's own program object, because the uniform is set by name ID and the
    // reflected parameters supply it.
    const ComputeProgramGLES* reflected = static_cast<const ComputeProgramGLES*>(program.object);
    ASSERT_NE(nullptr, reflected);
    const ValueParameter* u = nullptr;
    // Picks the uniform by shape, one row of four columns, and keeps the earlier match when a
    // later parameter differs. The program declares a single uniform, so the choice is
    // unambiguous.
    for (const ValueParameter& value : reflected->parameters.GetValueParams())
        u = value.rows == 1 && value.columns == 4 ? &value : u;
    ASSERT_NE(nullptr, u);

    const ComputeBufferID buffer = device.CreateComputeBufferID();
    device.CreateComputeBuffer(buffer, 4, 16, 0);
    // The fifth value exceeds the four components of the uniform. The readback below would show 99
    // if the excess displaced one of them.
    const float five[5] = {1.0F, 2.0F, 3.0F, 4.0F, 99.0F};
    {
        LogCapture log;
        // The size is given in bytes: 20 bytes of floats make the 5 elements named in the warning.
        device.SetComputeUniform(program, u->nameID, five, sizeof(five));
        ASSERT_EQ(1U, log.Entries().size());
        EXPECT_EQ("ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess "
                  "data is being discarded.",
                  log.Entries()[0].message);
    }
    {
        LogCapture log;
        log.ExpectError("ComputeShader: Trying to set uniform with 3 elements whereas 4 were expected. Could not set "
                        "uniform.");
        // The refused values differ from 1 to 4 in each component, so even a partial write would
        // show in the buffer.
        const float three[3] = {-7.0F, -7.0F, -7.0F};
        device.SetComputeUniform(program, u->nameID, three, sizeof(three));
    }
    WriteBuffer(device, program, buffer, 1);

    // Reading right after the dispatch waits for its writes with a buffer-update barrier.
    ScopedGLEntryPoint<PFNGLMEMORYBARRIERPROC> record(device.GetGL().gl.glMemoryBarrier, &RecordMemoryBarrier);
    // Hooked after the dispatch, so what gets recorded comes from the readback alone.
    s_RealMemoryBarrier = record.Saved();
    s_Barriers.clear();
    float values[16] = {};
    device.GetComputeBufferData(buffer, values, sizeof(values));
    // Compares the whole list: exactly one call, with this bit and no other.
    EXPECT_EQ(std::vector<GLbitfield>{GL_BUFFER_UPDATE_BARRIER_BIT}, s_Barriers);
    for (int i = 0; i < 4; ++i)
    {
        // The kernel adds the element index to each component, so element 2, component 1 is 2 + 2
        // = 4 and sits at values[9].
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(five[c] + float(i), values[i * 4 + c]) << i << " " << c;
    }
    device.DestroyComputeBuffer(buffer);
    device.DestroyComputeProgram(program);
    // Destroying the program also invalidates the caller's handle.
    EXPECT_FALSE(program.IsValid());
}

TEST_F(GfxDeviceGLESCompute, ADrawAfterADispatchWaitsOnceForTheWritesItReads)
{
    GfxDeviceGLES& device = MakeComputeDevice();
    ColoredQuadsScene scene(device);
    ComputeProgramHandle fill = Program(device, kFillBufferProgram);
    ComputeProgramHandle arguments = Program(device, kArgumentsProgram);
    const ComputeBufferID values = device.CreateComputeBufferID();
    device.CreateComputeBuffer(values, 4, 16, 0);
    const ComputeBufferID args = device.CreateComputeBufferID();
    // Four 4-byte values, the size of one set of indirect draw arguments: vertex count, instance
    // count, first vertex and a reserved word.
    device.CreateComputeBuffer(args, 4, 4, kComputeBufferIndirectArguments);

    // Hooked before the dispatch this time, to show that neither dispatching nor rebinding the
    // buffer issues a barrier by itself.
    ScopedGLEntryPoint<PFNGLMEMORYBARRIERPROC> record(device.GetGL().gl.glMemoryBarrier, &RecordMemoryBarrier);
    s_RealMemoryBarrier = record.Saved();
    s_Barriers.clear();
    WriteBuffer(device, fill, values, 1);
    // The buffer is read next as a storage buffer.
    const int binding = 0;
    // The buffer moves from the written group to the read group. This may mark a barrier as
    // pending, but the call to GL waits for the draw.
    device.UpdateComputeResources(0, nullptr, nullptr, nullptr, 1, &values, &binding, nullptr, 0, nullptr, nullptr,
                                  nullptr);
    EXPECT_TRUE(s_Barriers.empty());
    scene.Draw();
    ASSERT_EQ(1U, s_Barriers.size());
    // Masks out the one bit of interest, as the same call may carry bits for other pending kinds.
    EXPECT_EQ(GLbitfield(GL_SHADER_STORAGE_BARRIER_BIT), s_Barriers[0] & GL_SHADER_STORAGE_BARRIER_BIT);
    scene.Draw();
    // Nothing was written between the two draws, so the first barrier still covers the second draw
    // and the count stays at 1.
    EXPECT_EQ(1U, s_Barriers.size());

    // Arguments written by a dispatch: an ordinary draw leaves the command barrier to the indirect one.
    s_Barriers.clear();
    WriteBuffer(device, arguments, args, 1);
    scene.Draw();
    // Accepts any number of barriers here, including none, and rules out just the command bit,
    // which must stay pending for the indirect draw below.
    for (GLbitfield bits : s_Barriers)
        EXPECT_EQ(0U, bits & GL_COMMAND_BARRIER_BIT);
    s_Barriers.clear();
    // Reads its arguments from byte 0 of the buffer: the kernel stored 3 vertices and 1 instance,
    // one triangle.
    device.DrawNullGeometryIndirect(kPrimitiveTriangles, args, 0);
    ASSERT_EQ(1U, s_Barriers.size());
    EXPECT_EQ(GLbitfield(GL_COMMAND_BARRIER_BIT), s_Barriers[0] & GL_COMMAND_BARRIER_BIT);

    device.DestroyComputeBuffer(values);
    device.DestroyComputeBuffer(args);
    device.DestroyComputeProgram(fill);
    device.DestroyComputeProgram(arguments);
}

TEST_F(GfxDeviceGLESCompute, AppendBuffersTakingTurnsAtOneCounterSlotEachKeepTheirOwnCount)
{
    GfxDeviceGLES& device = MakeComputeDevice();
    ComputeProgramHandle count = Program(device, kCountProgram);
    const ComputeBufferID first = device.CreateComputeBufferID();
    const ComputeBufferID second = device.CreateComputeBufferID();
    const ComputeBufferID counts = device.CreateComputeBufferID();
    device.CreateComputeBuffer(first, 8, 4, kComputeBufferAppend);
    device.CreateComputeBuffer(second, 8, 4, kComputeBufferAppend);
    // Two plain 4-byte slots that receive the counters of both append buffers, since those are
    // copied into a buffer before being read.
    device.CreateComputeBuffer(counts, 2, 4, 0);

    // Each dispatch counts its groups on the counter of the buffer bound at binding 0, offset 0.
    const auto countInto = [&](ComputeBufferID buffer, int groups) {
        const int binding = 0;
        const int counter[2] = {0, 0};
        device.UpdateComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1, &buffer, &binding,
                                      counter);
        // With a local size of 1 each group is one invocation and adds one, so the count grows by
        // exactly the number of groups.
        device.DispatchComputeProgram(count, groups, 1, 1);
    };
    const auto readCounts = [&]() {
        device.CopyComputeBufferCount(first, counts, 0);
        // The destination offset is in bytes, so 4 addresses the second value.
        device.CopyComputeBufferCount(second, counts, 4);
        // Filled with all ones so that a value the readback did not write cannot pass for a count.
        UInt32 values[2] = {~0U, ~0U};
        device.GetComputeBufferData(counts, values, sizeof(values));
        return std::vector<UInt32>(values, values + 2);
    };

    countInto(first, 3);
    // The second buffer takes the slot: the first one's count goes home before the second's comes in.
    countInto(second, 5);
    // Had the counter kept running across the change of buffer, the second count would be 3 + 5 =
    // 8.
    EXPECT_EQ((std::vector<UInt32>{3, 5}), readCounts());
    // And back: the first buffer goes on from its own count.
    countInto(first, 2);
    // The first buffer resumes at 3 and reaches 5. Resuming from the second buffer's count would
    // give 7 instead.
    EXPECT_EQ((std::vector<UInt32>{5, 5}), readCounts());

    device.DestroyComputeBuffer(first);
    device.DestroyComputeBuffer(second);
    device.DestroyComputeBuffer(counts);
    device.DestroyComputeProgram(count);
}

TEST_F(GfxDeviceGLESCompute, APatternAComputeProgramWritesIntoARandomWriteTextureIsWhatADrawSamples)
{
    GfxDeviceGLES& device = MakeComputeDevice();
    // 256 gives each coordinate its own byte value from 0 to 255, so a pixel in the wrong place
    // shows up as a wrong colour.
    const int kSize = 256;
    ColoredQuadsScene scene(device, kSize, kSampleProgram);
    ComputeProgramHandle pattern = Program(device, kPatternProgram);
    const TextureID texture = device.CreateTextureID();
    RenderSurfaceHandle image =
        device.CreateRenderColorSurface(texture, kSize, kSize, 1, 1, 2, device.GetDefaultRTFormat(), 0);

    const ComputeBufferID output = ComputeBufferID(texture);
    // Outputs can be textures as well as buffers. The top bit tells them apart and the remaining
    // bits hold the image unit, here 0.
    const int imageUnit0 = int(0x80000000U);
    device.UpdateComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1, &output, &imageUnit0,
                                  nullptr);
    // 256 / 8 = 32 groups on each axis, each covering 8 by 8 texels, fill the image exactly.
    device.DispatchComputeProgram(pattern, kSize / 8, kSize / 8, 1);

    ScopedGLEntryPoint<PFNGLMEMORYBARRIERPROC> record(device.GetGL().gl.glMemoryBarrier, &RecordMemoryBarrier);
    s_RealMemoryBarrier = record.Saved();
    s_Barriers.clear();
    // The draw is spelled out in steps because the texture has to be set between binding the scene
    // and drawing its mesh.
    scene.Bind();
    scene.SetMatrices();
    const GfxTextureParam unit0 = {0, -1, texture};
    device.SetTextures(kShaderFragment, 1, &unit0);
    scene.DrawMesh();
    ASSERT_EQ(1U, s_Barriers.size());
    // Sampling what an image store wrote needs the texture fetch bit; a storage buffer barrier
    // would not order these writes.
    EXPECT_EQ(GLbitfield(GL_TEXTURE_FETCH_BARRIER_BIT), s_Barriers[0] & GL_TEXTURE_FETCH_BARRIER_BIT);

    const std::vector<UInt8> pixels = scene.ReadTarget();
    // The quads cover the lower three quarters.
    for (int y = 0; y < kSize * 3 / 4; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            // Four bytes per pixel in rows of kSize: pixel (5, 3) starts at byte (3 * 256 + 5) * 4
            // = 3092 and holds 5, 3, 6, 255.
            const UInt8* p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
            const UInt8 expected[4] = {UInt8(x), UInt8(y), UInt8((x ^ y) & 255), 255};
            // Fatal, so a broken image reports its first wrong pixel instead of thousands.
            ASSERT_EQ(0, std::memcmp(expected, p, 4)) << x << " " << y;
        }
    }
    device.DestroyComputeProgram(pattern);
    device.DestroyRenderSurface(image);
}

namespace GfxDeviceGLESComputeTestsDetail
{
// One of each kind of parameter.
const char* const kOneOfEachProgram =
    "#version 310 es\n"
    "layout(local_size_x = 1) in;\n"
    "uniform float gain;\n"
    "layout(std140, binding = 3) uniform Settings { vec4 tint; float scale; };\n"
    "uniform highp sampler2D source;\n"
    "layout(std430, binding = 2) buffer Results { vec4 results[]; };\n"
    "layout(rgba8, binding = 5) writeonly uniform highp image2D target;\n"
    "void main() { vec4 v = texture(source, vec2(0.5)) * gain * scale + tint; results[0] = v;\n"
    " imageStore(target, ivec2(0), v); }\n";
} // namespace GfxDeviceGLESComputeTestsDetail

TEST_F(GfxDeviceGLESCompute, AKernelsParametersAreReportedWithTheirBindingsAndSizes)
{
    GfxDeviceGLES& device = MakeComputeDevice();
    ComputeProgramHandle program = Program(device, kOneOfEachProgram);
    std::vector<ComputeConstantBufferGLES> buffers;
    std::vector<ComputeUniformGLES> uniforms;
    ComputeKernelResourcesGLES kernel;
    device.ResolveComputeProgramResources(program, 0, &buffers, &uniforms, &kernel);

    // Just the loose uniform counts here. Members of the block are listed under their buffer, and
    // the sampler under the textures.
    ASSERT_EQ(1U, uniforms.size());
    EXPECT_EQ(AssignShaderPropertyNameID("gain"), uniforms[0].nameID);
    EXPECT_EQ(0, uniforms[0].type);
    EXPECT_EQ(1, uniforms[0].arraySize);
    ASSERT_EQ(1U, buffers.size());
    EXPECT_EQ(AssignShaderPropertyNameID("Settings"), buffers[0].nameID);
    // Under std140 the vec4 takes bytes 0 to 15 and the float bytes 16 to 19, and the block's size
    // is rounded up to a multiple of 16, giving 32.
    EXPECT_EQ(32, buffers[0].size);
    ASSERT_EQ(2U, buffers[0].members.size());
    for (const ComputeUniformGLES& member : buffers[0].members)
    {
        if (member.nameID == AssignShaderPropertyNameID("scale"))
            EXPECT_EQ(16, member.location); // its offset in the block
        else
            EXPECT_EQ(0, member.location);
    }
    // Blocks are bound at the binding point of their index when programs are reflected.
    ASSERT_EQ(1U, kernel.constantBufferBindings.size());
    EXPECT_EQ(0, kernel.constantBufferBindings[0].words[2]);
    ASSERT_EQ(1U, kernel.textures.size());
    EXPECT_EQ(AssignShaderPropertyNameID("source"), kernel.textures[0].words[0]);
    EXPECT_EQ(-1, kernel.textures[0].words[3]);
    ASSERT_EQ(1U, kernel.storageBuffers.size());
    EXPECT_EQ(AssignShaderPropertyNameID("Results"), kernel.storageBuffers[0].words[0]);
    EXPECT_EQ(2, kernel.storageBuffers[0].words[2]);
    EXPECT_EQ(std::make_pair(4, 0), kernel.storageBufferKinds[0]);
    ASSERT_EQ(1U, kernel.images.size());
    EXPECT_EQ(AssignShaderPropertyNameID("target"), kernel.images[0].words[0]);
    EXPECT_EQ(5, kernel.images[0].words[2]);

    // A second kernel finds the block described and adds only its own binding.
    std::vector<ComputeUniformGLES> second;
    ComputeKernelResourcesGLES other;
    device.ResolveComputeProgramResources(program, 1, &buffers, &second, &other);
    EXPECT_EQ(1U, buffers.size());
    EXPECT_EQ(2U, buffers[0].members.size());
    EXPECT_EQ(1U, other.constantBufferBindings.size());

    // Updating: a storage buffer the program lacks goes with its companion, the rest keep order and
    // take GL's binding points; a texture without a sampler ends with sampler unit and kind -1.
    ComputeKernelResourcesGLES update;
    // In this mode the lists are input as well as output: the caller fills them and the call
    // filters and rewrites them in place.
    update.mode = ComputeKernelResourcesGLES::kUpdate;
    const int results = AssignShaderPropertyNameID("Results");
    const int dropped = AssignShaderPropertyNameID("NeverTouched");
    // The low half of the third word is the binding and the high half has to survive: 0x00090004
    // becomes 0x00090002, since the shader puts Results at binding 2.
    update.storageBuffers = {{{0, dropped, 0x00070001, 0, 0}}, {{0, results, 0x00090004, 0, 0}}};
    // Runs parallel to the storage buffers by index, so dropping the first buffer must drop the
    // first pair too. In the pair that stays, the second number turns from 4 into 2.
    update.storageBufferKinds = {{4, 1}, {4, 4}};
    // The nines are fillers that must all be replaced: the first by the texture unit, the other
    // two by -1.
    update.textures = {{{AssignShaderPropertyNameID("source"), -1, 9, 9, 9}}};
    update.images = {{{AssignShaderPropertyNameID("target"), -1, 0, 0, 0}}};
    std::vector<ComputeUniformGLES> third;
    device.ResolveComputeProgramResources(program, 0, &buffers, &third, &update);
    ASSERT_EQ(1U, update.storageBuffers.size());
    EXPECT_EQ(results, update.storageBuffers[0].words[1]);
    EXPECT_EQ(0x00090002, update.storageBuffers[0].words[2]);
    ASSERT_EQ(1U, update.storageBufferKinds.size());
    EXPECT_EQ(2, update.storageBufferKinds[0].second);
    EXPECT_EQ(0, update.textures[0].words[2]);
    EXPECT_EQ(-1, update.textures[0].words[3]);
    EXPECT_EQ(-1, update.textures[0].words[4]);
    EXPECT_EQ(5, update.images[0].words[2]);
    device.DestroyComputeProgram(program);
}
