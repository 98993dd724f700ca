#pragma once
// The GI kit's foundation: object GUIDs, releasable objects, the byte stream every data block is
// read from and written to, and the memory hook through which all of the kit's allocations go.
// The engine installs its allocator once (SetMemoryAllocator); without one the kit allocates from
// the C library. Every allocation names its source file, line and a short tag.
//
//   Geo::AnsiAllocator allocator;
//   Geo::SetMemoryAllocator(&allocator);
//   void* block = GEO_ALLOCATE(bytes, 16, "positions");
//   GEO_FREE(block, "positions ptr");

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Geo
{
// A 128-bit object name, compared byte for byte.
struct GeoGuid
{
    uint32_t A = 0, B = 0, C = 0, D = 0;

    bool IsZero() const { return (A | B | C | D) == 0; }
    friend bool operator==(const GeoGuid& a, const GeoGuid& b)
    {
        return a.A == b.A && a.B == b.B && a.C == b.C && a.D == b.D;
    }
    friend bool operator!=(const GeoGuid& a, const GeoGuid& b) { return !(a == b); }
    friend bool operator<(const GeoGuid& a, const GeoGuid& b) { return std::memcmp(&a, &b, sizeof(GeoGuid)) < 0; }
};
static_assert(sizeof(GeoGuid) == 16, "A GUID is 16 bytes.");

// An object the kit hands out or takes in, ended through Release.
class IGeoReleasable
{
public:
    virtual ~IGeoReleasable() = default;
    virtual void Release() = 0;
};

// A byte stream. Read and Write move elementSize x count bytes and answer the elements moved; a
// reader trusts what it read only when IsOk is still true at its end.
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    virtual size_t Write(const void* data, size_t elementSize, size_t count) = 0;
    virtual size_t Read(void* data, size_t elementSize, size_t count) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
};

// Where the kit's memory comes from.
class MemoryAllocator
{
public:
    virtual ~MemoryAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* tag) = 0;
    virtual void Free(void* pointer, const char* file, int line, const char* tag) = 0;
};

// The C library's allocator (aligned blocks through posix_memalign).
class AnsiAllocator : public MemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* tag) override;
    void Free(void* pointer, const char* file, int line, const char* tag) override;
};

// Installs the allocator every later allocation and free goes through (null: the C library's).
// Blocks must be freed through the allocator that made them.
void SetMemoryAllocator(MemoryAllocator* allocator);
MemoryAllocator* GetMemoryAllocator();

void* AllocateMemory(size_t size, size_t alignment, const char* file, int line, const char* tag);
void FreeMemory(void* pointer, const char* file, int line, const char* tag);

// A stream over a growable block of its own: what the kit's writers fill and tests read back.
class MemoryStream : public IGeoStream
{
public:
    MemoryStream() = default;
    // Reads from a copy of the bytes.
    MemoryStream(const void* data, size_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    size_t Write(const void* data, size_t elementSize, size_t count) override;
    size_t Read(void* data, size_t elementSize, size_t count) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(uint64_t position) override;
    bool IsEof() const override { return m_Position >= m_Size; }
    bool IsOk() const override { return m_Ok; }

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

private:
    bool Reserve(size_t capacity);

    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};
}

#define GEO_ALLOCATE(size, alignment, tag) Geo::AllocateMemory((size), (alignment), __FILE__, __LINE__, (tag))
#define GEO_FREE(pointer, tag) Geo::FreeMemory((pointer), __FILE__, __LINE__, (tag))
