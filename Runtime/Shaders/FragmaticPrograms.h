#pragma once
// GPU programs from the compiled sub-program data of a shader asset. The data is a table of
// entries followed by the entries (all integers little-endian 32-bit):
//   u32 entry count N, then N pairs (u32 offset from the data's start, u32 length)
// and each entry one serialized sub-program:
//   u32 magic 0x0C02C8A6, u32 program type, three u32 words not read, u32 keyword count and the
//   keyword strings, the program bytes (a string), u32 source-channel mask, u32 binding count and
//   (source, target) pairs, u32 constant-buffer count and the buffers, u32 resource count and the
//   resources.
// A string is a u32 length, the bytes, and zero padding to 4 bytes. A constant buffer is its name,
// u32 size, u32 parameter count and the parameters (name, u32 data type, rows, columns, matrix
// flag, a word not read, location); buffer 0 holds the sub-program's own parameters and declares
// nothing. A resource is its name, u32 kind (0 texture, 1 constant-buffer binding, 2 buffer),
// u32 index, u32 extra (textures: dimension in the low byte, sampler above, all ones for none).
//
// A pass's program slot becomes one Fragmatic::Program per stage, one variant per sub-program the
// device may run; only the first variant compiles while the shader loads.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Shaders/FragmaticParseObjects.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <memory>

namespace Fragmatic
{
class ShaderResolver;

enum : UInt32
{
    kSubProgramEntryMagic = 0x0C02C8A6,
};

// What the shader asset being built gives the front end.
class ShaderBuildOwner
{
public:
    virtual ~ShaderBuildOwner() = default;
    // The bytes of the entry of the compiled sub-program data; false when there is none.
    virtual bool GetSubProgramData(int index, const UInt8*& data, size_t& size) const = 0;
    virtual int GetInstanceID() const = 0;
    // Loaded from an asset file rather than made from text at run time.
    virtual bool IsPersistent() const = 0;
    // Finds the shaders that fallback, dependency and UsePass names name.
    virtual ShaderResolver& GetResolver() = 0;
};

// The entry of the data: false when the data is empty, the index is not below the count, or the
// table or the entry does not lie inside the data.
bool FindSubProgramEntry(const UInt8* data, size_t size, int index, const UInt8*& entry, size_t& entrySize);

// The entry's program type; 0 when it is shorter than 8 bytes or its magic differs.
int PeekSubProgramType(const UInt8* entry, size_t size);
// The sub-program the entry describes (its keywords registered on the way); null when the entry
// is cut short or its magic differs.
std::unique_ptr<ParserSubProgram> ReadSubProgramEntry(const UInt8* entry, size_t size);

// Whether the device takes programs of the type; the owner (may be null) names the shader in the
// warning about programs compiled for an older engine.
bool CheckProgramTypeSupported(int type, const ShaderBuildOwner* owner);

// The runtime sub-program for a parsed one (fetched from the compiled data when it has an index),
// with its parameter layout and vertex channel bindings; null when the device does not take its
// type. Parameters that are user properties join passProperties.
SubProgram* LoadGpuProgramsFromBlob(const ParserSubProgram& subProgram, ShaderPropertyIDSet* passProperties,
                                    ShaderBuildOwner* owner);

// The program of one stage (ShaderType) from the slot's sub-programs, with the pass's program id;
// reference count 1, for the caller.
Program* BuildStageProgram(const ParserProgram& slot, int stage, int gpuProgramID, ShaderPropertyIDSet* passProperties,
                           ShaderBuildOwner* owner);
}
