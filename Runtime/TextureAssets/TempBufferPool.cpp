#include "Runtime/TextureAssets/TempBufferPool.h"

namespace TempBufferPoolDetail
{
TempBufferPool* s_Pool = nullptr;
} // namespace TempBufferPoolDetail

TempBufferPool* GetTempBufferPool()
{
    return TempBufferPoolDetail::s_Pool;
}

void CreateTempBufferPool()
{
    DestroyTempBufferPool();
    TempBufferPoolDetail::s_Pool = new TempBufferPool();
}

void DestroyTempBufferPool()
{
    delete TempBufferPoolDetail::s_Pool;
    TempBufferPoolDetail::s_Pool = nullptr;
}
