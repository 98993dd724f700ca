#pragma once
// Byte cursor of the reading backends over a CacheReaderBase. It sees one block of the cache at a
// time (the window); a value that lies inside the window is copied inline, everything else goes
// through the out-of-line slow path, which moves between blocks.
//   CachedBlockReader reader;
//   reader.InitRead(cache, objectStart, objectSize);
//   reader.Read(value);                     // any 1, 2, 4 or 8-byte value
//   UInt32 end = reader.EndReading();       // how far the object's data went
//
// The reader may only touch [start, start + size) of the data. The first access outside it (or
// past the data's end) logs that the file is corrupted and sets the end-of-data flag; from then on
// every read that leaves the window yields zero bytes and the cursor stays where it is, so a
// corrupt object reads as zeros and its caller sees the short read in the end position.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstring>

class CacheReaderBase;
struct SideFileImage;

class CachedBlockReader
{
public:
    enum
    {
        kSideFileCount = 3
    };

    CachedBlockReader();
    CachedBlockReader(const CachedBlockReader&) = delete;
    CachedBlockReader& operator=(const CachedBlockReader&) = delete;
    // Releases a block still locked.
    ~CachedBlockReader();

    // Attaches the cursor to [start, start + size) of the cache and moves to start.
    void InitRead(CacheReaderBase& cache, UInt32 start, UInt32 size);
    // Moves to an absolute position (inside the range).
    void SetPosition(UInt64 position);
    UInt32 GetPosition() const { return UInt32((m_Cursor - m_WindowStart) + SInt64(m_Block) * SInt64(m_CacheSize)); }
    // The end of the range, and how much of it lies after the current position.
    UInt32 GetRangeEnd() const { return UInt32(m_RangeEnd); }
    UInt64 GetBytesLeft() const;

    // The streamed-data images of a serialized file, carried for the backends that read them.
    void SetSideFiles(SideFileImage* const images[kSideFileCount]);
    SideFileImage* GetSideFile(int index) const { return m_SideFiles[index]; }

    template<typename T>
    ORVEX_FORCE_INLINE void Read(T& value)
    {
        if (ORVEX_LIKELY(m_WindowEnd - m_Cursor >= SInt64(sizeof(T))))
        {
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            Read(&value, sizeof(T));
    }

    // The value at an absolute position; the cursor ends behind it.
    template<typename T>
    ORVEX_FORCE_INLINE void ReadAt(UInt64 position, T& value)
    {
        const SInt64 offset = SInt64(position) - SInt64(m_Block) * SInt64(m_CacheSize);
        if (m_Block >= 0 && offset >= 0 && offset + SInt64(sizeof(T)) <= m_WindowEnd - m_WindowStart)
        {
            m_Cursor = m_WindowStart + offset;
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            SetPosition(position);
            Read(&value, sizeof(T));
        }
    }

    // Reads of any length through the blocks: Read for values crossing a block, ReadDirect for
    // strings, arrays and raw blocks (whole blocks go straight from the cache into the destination).
    void Read(void* destination, UInt64 size);
    void ReadDirect(void* destination, UInt64 size);
    void Skip(UInt64 size);
    // Moves the cursor to the next multiple of 4 of the stream position.
    void Align()
    {
        const SInt64 offset = m_Cursor - m_WindowStart;
        m_Cursor = m_WindowStart + ((offset + 3) & ~SInt64(3));
    }

    // Checks that size bytes from the position lie inside the range; when they do not, reports the
    // file as corrupted like any read outside it would. Counts and lengths read from data are
    // checked with it before anything is allocated for them.
    bool CheckRange(UInt64 position, UInt64 size);
    // The same for count elements of the size from the current position; a negative count never fits.
    bool CheckCount(SInt64 count, UInt64 elementSize)
    {
        return CheckRange(GetPosition(), count < 0 ? UInt64(1) << 62 : UInt64(count) * elementSize);
    }
    bool IsEndOfData() const { return m_EndOfData; }

    // The final absolute position; releases the block.
    UInt32 EndReading();

private:
    void LockBlock(int block);
    void UnlockBlock();

    const UInt8* m_Cursor;
    const UInt8* m_WindowStart;
    const UInt8* m_WindowEnd;
    CacheReaderBase* m_Cacher;
    int m_Block;
    UInt32 m_CacheSize;
    UInt64 m_RangeStart;
    UInt64 m_RangeEnd;
    bool m_EndOfData;
    SideFileImage* m_SideFiles[kSideFileCount];
};
