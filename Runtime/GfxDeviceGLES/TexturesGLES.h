#pragma once
// Textures of the OpenGL ES device by texture ID: the record each ID gets in the process-wide
// texture-id map, binding by ID, deletion, texture uploads (converting formats the device cannot
// take, and decoding compressed formats it cannot sample) and sparse textures.
//
//   TextureRecordGLES* record = GetOrCreateTextureGLES(id, 2);          // GL name made on first need
//   UploadTextureGLES(state, record->texture, 2, kTexFormatRGBA32, pixels, size, 0, 64, 64, 1, 7, 0, 0);
//   BindTextureIDGLES(state, 0, id);
//   DeleteTextureGLES(state, id);
//
// A compressed level that cannot be decoded is never uploaded from uninitialised memory: it is
// replaced by a fixed placeholder colour, and the console says so once per upload.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>

class DeviceStateGLES;

struct TextureRecordGLES
{
    GLuint texture;         // 0 until first needed
    UInt64 writeGeneration; // when a shader last wrote it as an image; 0 never
    int dimension;          // 2 two-dimensional, 3 volume, 4 cube
    // Level 0's size and the level count of the storage the device gave it: 0 before it has any,
    // kUnknownTextureSizeGLES for a GL texture made elsewhere.
    int width = 0;
    int height = 0;
    int levels = 0;
    // A render texture's format and GL format row; -1 for other textures.
    int renderTextureFormat = -1;
    int formatRow = -1;
};

enum
{
    kUnknownTextureSizeGLES = -1
};

// The RGBA bytes a level that could not be decoded is filled with: opaque magenta, which no real
// content is mistaken for.
extern const UInt8 kUndecodableTexturePlaceholder[4];

// The record of the ID, or null (IDs of 0 and below have none).
TextureRecordGLES* FindTextureGLES(TextureID texture);
// The record, created as {0, 0, 2} when missing (null for IDs of 0 and below).
TextureRecordGLES* GetOrCreateTextureRecordGLES(TextureID texture);
// The record with a GL texture, made with the dimension as its kind when it has none.
TextureRecordGLES* GetOrCreateTextureGLES(TextureID texture, int dimension);
// Removes the ID from the map and frees its record; the GL texture, if any, is the caller's.
void ForgetTextureRecordGLES(TextureID texture);
// Forgets the sparse bookkeeping, resets every device unit bound to the GL texture, removes the ID
// and deletes the GL texture (unbinding it from every unit). Nothing for an ID without a record.
void DeleteTextureGLES(DeviceStateGLES& state, TextureID texture);
// Binds the ID's GL texture on the unit without a sampler object; GL texture 0 (2D) for an ID
// without a record.
void BindTextureIDGLES(DeviceStateGLES& state, int unit, TextureID texture);

// The format a texture of this format is uploaded as on the current device.
TextureFormat UploadFormatFor(TextureFormat format);
// Whether the device lacks this block-compressed format, so that it must be decoded on the CPU.
bool IsCompressedFormatUnsupported(TextureFormat format);
// Copies slices of one size from the source format into the destination format.
void ConvertImageSlices(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, int slices,
                        const UInt8* source, UInt8* destination);

// Uploads every level (of each face of a cube, face i at data + i x faceStride) into the GL
// texture, bound on unit 0 through the device record. Reads no more than dataSize bytes: levels
// the data does not hold are not uploaded. Returns the bytes uploaded, in the uploaded format.
size_t UploadTextureGLES(DeviceStateGLES& state, GLuint texture, int dimension, TextureFormat format, const UInt8* data,
                         size_t dataSize, size_t faceStride, int width, int height, int depth, int mipCount,
                         UInt32 uploadFlags, int colorSpace);
// Whether a width x height rectangle at (x, y) lies inside the mip level of the texture the record
// holds, and on whole blocks when the format is sent as blocks; false, with an error, when it does
// not or the texture has no storage yet. A texture made elsewhere, of unknown size, is left to GL.
bool IsRegionInsideTextureGLES(const TextureRecordGLES& record, TextureID texture, TextureFormat format, int mipLevel,
                               int x, int y, int width, int height);
// The size a successful upload gave the record's texture.
void RememberTextureSizeGLES(TextureRecordGLES& record, int width, int height, int mipCount);
// One rectangle of a 2D level.
void UploadTextureSubImageGLES(DeviceStateGLES& state, GLuint texture, TextureFormat format, const UInt8* data,
                               size_t dataSize, int mipLevel, int x, int y, int width, int height, int colorSpace);

// Sparse textures: tiles committed and uploaded one at a time. False, leaving no entry, when the
// driver cannot tile the size.
bool CreateSparseTextureGLES(DeviceStateGLES& state, GfxSparseTileSize& tileSize, TextureID texture, int width,
                             int height, TextureFormat format, int mipCount, int colorSpace);
// Commits and fills one tile; without data the tile's page is released. Nothing for an ID that
// is not sparse.
void UploadSparseTileGLES(DeviceStateGLES& state, TextureID texture, int tileX, int tileY, int mipLevel,
                          const UInt8* data, size_t dataSize);
bool ForgetSparseTexture(TextureID texture);
void ClearSparseTexturesGLES();
