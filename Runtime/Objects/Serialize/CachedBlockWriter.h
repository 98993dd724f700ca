#pragma once
// Byte cursor of the writing backend over a CacheWriterBase: values that fit before the end of the
// current block are copied inline; a write that reaches the block's end moves on to the next block
// at once, so the cursor always lies strictly before the window's end.
//   CachedBlockWriter writer;
//   writer.InitWrite(cache);
//   writer.Write(value);
//   writer.CompleteWriting();               // fixes the length in the cache

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstring>

class CacheWriterBase;

class CachedBlockWriter
{
public:
    CachedBlockWriter();
    CachedBlockWriter(const CachedBlockWriter&) = delete;
    CachedBlockWriter& operator=(const CachedBlockWriter&) = delete;

    // Attaches the cursor to the cache at position 0.
    void InitWrite(CacheWriterBase& cache);

    template<typename T>
    ORVEX_FORCE_INLINE void Write(const T& value)
    {
        if (ORVEX_LIKELY(m_WindowEnd - m_Cursor > SInt64(sizeof(T))))
        {
            std::memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            Write(&value, sizeof(T));
    }

    // Writes of any length, block by block.
    void Write(const void* source, UInt64 size);
    void WriteDirect(const void* source, UInt64 size)
    {
        // An empty array's storage may be null.
        if (size == 0)
            return;
        if (m_WindowEnd - m_Cursor > SInt64(size))
        {
            std::memcpy(m_Cursor, source, size_t(size));
            m_Cursor += size;
        }
        else
            Write(source, size);
    }
    // Writes zero bytes up to the next multiple of 4 of the position.
    void Align();

    UInt32 GetPosition() const { return UInt32((m_Cursor - m_WindowStart) + SInt64(m_Block) * m_CacheSize); }

    // Releases the block and fixes the written length in the cache; the cache's answer.
    bool CompleteWriting();

private:
    void MoveToBlock(int block);

    UInt8* m_Cursor;
    UInt8* m_WindowStart;
    UInt8* m_WindowEnd;
    int m_Block;
    UInt32 m_CacheSize;
    CacheWriterBase* m_Cacher;
};
