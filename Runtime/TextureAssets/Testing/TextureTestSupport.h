/*
 * A texture made through the fixture sends its uploads, sampler settings and deletions to the
 * recording device, which copies the arguments into public vectors for the test to inspect. 2D and
 * cube uploads and deletions also continue to the null device, whereas volume uploads and sampler
 * settings stop at the record. Readbacks run the other way: the device produces a pattern computed
 * from the coordinates, so a test can tell which source pixel landed where. The fixture has to
 * outlive its textures, because destroying them still calls the device.
 */
#pragma once
// Test support of the texture library: a device that records what textures send it, published as
// the current device with the capabilities a test sets, and helpers that make and destroy texture
// objects.
//
//   struct MyTest : TextureTest {};
//   TEST_F(MyTest, Something)
//   {
//       GetGraphicsCaps().npotSupport = 1;
//       Texture2D& t = NewTexture2D();
//       ...
//       EXPECT_EQ(128, device.uploads2D.back().width);
//   }

#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/TextureAssets/Cubemap.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/TextureAssets/Texture3D.h"
#include "Runtime/Textures/RasterImage.h"

#include <gtest/gtest.h>

#include <vector>

class TextureRecordingDevice : public GfxDeviceNull
{
public:
    // One layout for three kinds of upload, with usage holding whatever is particular to the kind:
    // the usage mode for 2D, the byte size of one face for cubes, the depth for volumes. A 16 x 16
    // x 8 volume is therefore recorded with width 16, height 16 and usage 8.
    struct Upload
    {
        TextureID texture;
        // A copy of the caller's bytes, so it can be checked after the caller has freed or reused
        // its buffer.
        std::vector<UInt8> bytes;
        int width;
        int height;
        int format;
        int mipCount;
        UInt32 flags;
        int usage;
        int colorSpace;
    };
    struct SamplerParams
    {
        TextureID texture;
        int dimension;
        int filter;
        int wrap;
        int aniso;
        bool hasMips;
    };
    struct Readback
    {
        int left, bottom, width, height, destX, destY;
    };

    bool UploadTexture2D(TextureID texture, int dimension, const UInt8* data, size_t dataSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int usage, int colorSpace) override
    {
        uploads2D.push_back(Upload{texture, std::vector<UInt8>(data, data + dataSize), width, height, format, mipCount,
                                   uploadFlags, usage, colorSpace});
        return GfxDeviceNull::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                              uploadFlags, usage, colorSpace);
    }
    bool UploadTextureCube(TextureID texture, const UInt8* data, size_t dataSize, size_t faceDataSize, int size,
                           int format, int mipCount, UInt32 uploadFlags, int colorSpace) override
    {
        // Cube faces are square, so size fills both width and height.
        uploadsCube.push_back(Upload{texture, std::vector<UInt8>(data, data + dataSize), size, size, format, mipCount,
                                     uploadFlags, int(faceDataSize), colorSpace});
        return GfxDeviceNull::UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount,
                                                uploadFlags, colorSpace);
    }
    void UploadTexture3D(TextureID texture, const UInt8* data, size_t dataSize, int width, int height, int depth,
                         int format, int mipCount, UInt32 uploadFlags) override
    {
        // The call carries no colour space, so the entry holds 0; that says nothing about the
        // texture's stored colour space.
        uploads3D.push_back(Upload{texture, std::vector<UInt8>(data, data + dataSize), width, height, format, mipCount,
                                   uploadFlags, depth, 0});
    }
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, float mipBias,
                          bool hasMipMaps, int colorSpace, int comparisonMode) override
    {
        // Mip bias, colour space and comparison mode are not kept, so a test cannot check them
        // from samplers.
        samplers.push_back(SamplerParams{texture, dimension, filter, wrap, anisoLevel, hasMipMaps});
    }
    void DeleteTexture(TextureID texture) override
    {
        deleted.push_back(texture);
        GfxDeviceNull::DeleteTexture(texture);
    }
    // Fills the rectangle with the pixel (x + left, y + bottom) of a pattern: R = x, G = y.
    bool ReadbackImage(RasterView& image, int left, int bottom, int width, int height, int destX, int destY) override
    {
        readbacks.push_back(Readback{left, bottom, width, height, destX, destY});
        // With left 10, bottom 20 and destination (5, 0), image pixel (5, 0) gets R = 10/255 and G
        // = 20/255. The pattern stays within 0..1 only while left + x and bottom + y are at most
        // 255.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixelInImage(image, destX + x, destY + y, true,
                                ColorRGBAf(float(left + x) / 255.0F, float(bottom + y) / 255.0F, 0.0F, 1.0F));
        return true;
    }

    std::vector<Upload> uploads2D;
    std::vector<Upload> uploadsCube;
    std::vector<Upload> uploads3D;
    std::vector<SamplerParams> samplers;
    std::vector<TextureID> deleted;
    std::vector<Readback> readbacks;
};

// A recording device published as the current one, the capabilities restored after each test and
// every texture made through the fixture destroyed.
class TextureTest : public ::testing::Test
{
protected:
    // The capabilities are set in the body, after m_Caps has been constructed, and a test may
    // change them again before it makes its textures.
    TextureTest() : m_Current(&device)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxTextureSize = 16384;
        caps.has3DTextures = true;
        caps.hasS3TC = false;
    }
    ~TextureTest() override
    {
        // Runs before any member is destroyed, so the device is still there to take the deletions.
        // A test must not destroy a fixture texture itself, as its pointer would remain in this
        // list.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    template<typename T>
    T& NewTexture(const char* name = "texture")
    {
        // The cast relies on T::kClassID naming exactly the class T. The texture comes back with
        // defaults and a name only; pixels and size are up to the test.
        T* texture = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->InitializeDefaults();
        texture->SetName(name);
        m_Objects.push_back(texture);
        return *texture;
    }
    Texture2D& NewTexture2D(const char* name = "texture") { return NewTexture<Texture2D>(name); }

    TextureRecordingDevice device;

private:
    ScopedGraphicsCaps m_Caps;
    ScopedCurrentGfxDevice m_Current;
    std::vector<Object*> m_Objects;
};
