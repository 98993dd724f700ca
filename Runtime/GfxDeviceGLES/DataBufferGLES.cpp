#include "Runtime/GfxDeviceGLES/DataBufferGLES.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include <algorithm>
#include <cstring>

namespace DataBufferDetail
{
const int kNoTarget = int(0xDEADDEAD);
DataBufferPoolGLES* s_Pool = nullptr;

GLWrapperGLES& GL()
{
    return *GetCurrentGLWrapper();
}

void ClearWhole(GLuint buffer, int target, size_t size)
{
    if (GetGraphicsCaps().gles.hasClearBufferObject)
        GL().ClearBufferData(buffer, target);
    else
        GL().ClearBufferSubData(buffer, target, 0, size);
}
} // namespace DataBufferDetail

int DataBufferTargetForUsage(int usage)
{
    const bool copyBuffers = GetGraphicsCaps().gles.hasCopyBuffer;
    if (usage >= 0 && usage <= 2)
        return kGLBufferArray;
    if (usage >= 4 && usage <= 6)
        return kGLBufferElementArray;
    if (usage == 3 || (usage >= 7 && usage <= 10))
        return copyBuffers ? int(kGLBufferCopyWrite) : int(kGLBufferArray);
    return DataBufferDetail::kNoTarget;
}

DataBufferGLES::DataBufferGLES(DataBufferPoolGLES& pool, size_t size, int usage, bool zero)
    : m_Pool(&pool), m_Buffer(0), m_Size(size), m_Usage(usage), m_Target(DataBufferTargetForUsage(usage)),
      m_Hint(GL_DYNAMIC_DRAW), m_Allocated(false), m_ReadOnlyMap(false), m_AllocatedFrame(0), m_ModifiedFrame(0),
      m_UsedFrame(0)
{
    if (m_Target == DataBufferDetail::kNoTarget)
    {
        PrintConsole("ERROR: Invalid DataBufferGLES usage: %d", usage);
        // A target outside the table would index past the wrapper's bindings.
        m_Target = kGLBufferArray;
    }
    else
    {
        m_Hint = GLTranslateGLES::UsageHint(usage);
    }
    if (zero)
    {
        Allocate(size, nullptr);
        DataBufferDetail::ClearWhole(m_Buffer, m_Target, size);
    }
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Buffer != 0)
        DataBufferDetail::GL().DeleteBuffer(m_Buffer);
}

void DataBufferGLES::Allocate(size_t size, const void* data)
{
    GLWrapperGLES& gl = DataBufferDetail::GL();
    if (m_Buffer != 0 && m_Buffer != kGLUnsetName)
        gl.BufferData(m_Buffer, m_Target, size, data, m_Hint);
    else
        m_Buffer = gl.CreateBuffer(m_Target, size, data, m_Hint);
    m_Size = size;
    m_AllocatedFrame = m_Pool->GetFrame();
    m_Allocated = true;
}

void DataBufferGLES::EnsureSize(size_t size)
{
    if (!m_Allocated || m_Size < size)
        Allocate(size, nullptr);
}

void DataBufferGLES::Upload(size_t offset, size_t size, const void* data)
{
    if (!m_Allocated)
    {
        if (offset == 0 && size == m_Size)
        {
            Allocate(size, data);
            m_ModifiedFrame = m_Pool->GetFrame();
            return;
        }
        Allocate(m_Size, nullptr);
    }
    if (data != nullptr)
        DataBufferDetail::GL().BufferSubData(m_Buffer, m_Target, offset, size, data);
    m_ModifiedFrame = m_Pool->GetFrame();
}

void* DataBufferGLES::Map(size_t offset, size_t length, GLbitfield access)
{
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    m_ReadOnlyMap = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return DataBufferDetail::GL().MapBufferRange(m_Buffer, m_Target, offset, length, access);
}

void DataBufferGLES::FlushMapped(size_t offset, size_t length)
{
    if (GetGraphicsCaps().gles.hasMapBufferRange)
        DataBufferDetail::GL().FlushMappedBufferRange(m_Buffer, m_Target, offset, length);
}

void DataBufferGLES::Unmap()
{
    DataBufferDetail::GL().UnmapBuffer(m_Buffer, m_Target);
    if (!m_ReadOnlyMap)
        m_ModifiedFrame = m_Pool->GetFrame();
}

void DataBufferGLES::CopyFrom(const DataBufferGLES& source, size_t sourceOffset, size_t offset, size_t size)
{
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    DataBufferDetail::GL().CopyBufferSubData(source.m_Buffer, m_Buffer, sourceOffset, offset, size);
    m_ModifiedFrame = m_Pool->GetFrame();
}

void DataBufferGLES::MarkModified()
{
    m_ModifiedFrame = m_Pool->GetFrame();
}

void DataBufferGLES::RecordUse()
{
    m_UsedFrame = m_Pool->GetFrame();
}

void DataBufferGLES::Release()
{
    m_Pool->Release(this);
}

bool DataBufferGLES::IsInUse() const
{
    return m_Pool->m_Frame >= m_UsedFrame && m_Pool->m_CompletedFrame < m_UsedFrame;
}

DataBufferPoolGLES& DataBufferPoolGLES::Get()
{
    if (DataBufferDetail::s_Pool == nullptr)
        DataBufferDetail::s_Pool = ORVEX_NEW(DataBufferPoolGLES, kMemGfxDevice)();
    return *DataBufferDetail::s_Pool;
}

bool DataBufferPoolGLES::Exists()
{
    return DataBufferDetail::s_Pool != nullptr;
}

void DataBufferPoolGLES::Destroy()
{
    if (DataBufferDetail::s_Pool == nullptr)
        return;
    DataBufferDetail::s_Pool->DeleteAll(true);
    ORVEX_DELETE(DataBufferDetail::s_Pool, kMemGfxDevice);
    DataBufferDetail::s_Pool = nullptr;
}

// Frames start at 4; nothing of frame 4 has completed yet.
DataBufferPoolGLES::DataBufferPoolGLES() : m_Frame(4), m_CompletedFrame(3), m_Waiting(kMemGfxDevice) {}

DataBufferPoolGLES::~DataBufferPoolGLES() = default;

DataBufferGLES* DataBufferPoolGLES::Acquire(size_t size, int usage, bool zero)
{
    if (usage >= 0 && usage < kDataBufferUsageCount)
    {
        FreeList& free = m_Free[usage];
        FreeList::iterator found = free.lower_bound(size);
        if (found != free.end() && found->first < size * 3 / 2)
        {
            DataBufferGLES* buffer = found->second;
            free.erase(found);
            if (zero)
            {
                // A buffer released before it ever got storage gets it now.
                buffer->EnsureSize(buffer->m_Size);
                DataBufferDetail::ClearWhole(buffer->m_Buffer, buffer->m_Target, buffer->m_Size);
            }
            return buffer;
        }
    }
    return ORVEX_NEW(DataBufferGLES, kMemGfxDevice)(*this, size, usage, zero);
}

void DataBufferPoolGLES::Release(DataBufferGLES* buffer)
{
    if (buffer->IsInUse() || buffer->m_Usage < 0 || buffer->m_Usage >= kDataBufferUsageCount)
    {
        // A buffer of no known usage never becomes free; it is deleted with the pool.
        m_Waiting.push_back(buffer);
        return;
    }
    m_Free[buffer->m_Usage].emplace(buffer->m_Size, buffer);
}

void DataBufferPoolGLES::NextFrame()
{
    GLWrapperGLES& gl = DataBufferDetail::GL();
    if (GetGraphicsCaps().gles.hasFenceSync)
    {
        while (!m_Fences.empty())
        {
            const Fence& fence = m_Fences.front();
            // The flush bit sends the fence to the GPU if nothing did yet: a fence that is never
            // flushed (no present in headless runs) never signals, and its buffers would never
            // come back.
            const GLenum status = gl.gl.glClientWaitSync(fence.sync, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
            if (status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED)
                break;
            m_CompletedFrame = fence.frame;
            gl.gl.glDeleteSync(fence.sync);
            m_Fences.pop_front();
        }
        m_Fences.push_back(Fence{gl.gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_Frame});
    }
    else
    {
        // Without fences the GPU is taken to be at most one frame behind.
        ++m_CompletedFrame;
    }
    ++m_Frame;

    for (size_t i = 0; i < m_Waiting.size();)
    {
        DataBufferGLES* buffer = m_Waiting[i];
        if (buffer->IsInUse() || buffer->m_Usage < 0 || buffer->m_Usage >= kDataBufferUsageCount)
        {
            ++i;
            continue;
        }
        m_Free[buffer->m_Usage].emplace(buffer->m_Size, buffer);
        m_Waiting[i] = m_Waiting.back();
        m_Waiting.pop_back();
    }

    if (m_Frame % 10 == 0)
        CollectGarbage();
}

void DataBufferPoolGLES::CollectGarbage()
{
    for (FreeList& free : m_Free)
    {
        for (FreeList::iterator it = free.begin(); it != free.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Large buffers cost more to keep: a small one goes after 59 idle frames, one of
            // 300,000 bytes or more after 9.
            const double idleFrames = double(m_Frame - buffer->m_UsedFrame);
            const double sizeWeight = std::min(double(buffer->m_Size) / 6000.0, 50.0);
            if (!buffer->IsInUse() && idleFrames + sizeWeight >= 59.0)
            {
                ORVEX_DELETE(buffer, kMemGfxDevice);
                it = free.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
}

void DataBufferPoolGLES::AbandonAll()
{
    DeleteAll(false);
    m_Fences.clear();
    // The lost fences can never signal: nothing of the old context is waited for any more.
    m_CompletedFrame = m_Frame - 1;
}

void DataBufferPoolGLES::DeleteAll(bool withGLObjects)
{
    auto destroy = [withGLObjects](DataBufferGLES* buffer) {
        if (!withGLObjects)
            buffer->m_Buffer = 0;
        ORVEX_DELETE(buffer, kMemGfxDevice);
    };
    for (DataBufferGLES* buffer : m_Waiting)
        destroy(buffer);
    m_Waiting.clear();
    for (FreeList& free : m_Free)
    {
        for (auto& entry : free)
            destroy(entry.second);
        free.clear();
    }
    if (withGLObjects)
    {
        GLWrapperGLES* gl = GetCurrentGLWrapper();
        for (const Fence& fence : m_Fences)
        {
            if (gl != nullptr)
                gl->gl.glDeleteSync(fence.sync);
        }
        m_Fences.clear();
    }
}

int ConstantBufferSetGLES::Find(int nameID, int size) const
{
    const UInt32 key = UInt32(nameID & 0xFFFF) | (UInt32(size) << 16);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] == key)
            return int(i);
    }
    return -1;
}

void ConstantBufferSetGLES::Register(int nameID, int size)
{
    if (size <= 0 || Find(nameID, size) >= 0)
        return;
    Record record;
    record.size = size;
    record.shadow = static_cast<UInt8*>(ORVEX_MALLOC(kMemGfxDevice, size_t(size)));
    std::memset(record.shadow, 0, size_t(size));
    record.buffer = DataBufferPoolGLES::Get().Acquire(size_t(size), kDataBufferUniform, false);
    record.bindingPoint = -1;
    record.dirty = true;
    m_Keys.push_back(UInt32(nameID & 0xFFFF) | (UInt32(size) << 16));
    m_Records.push_back(record);
}

int ConstantBufferSetGLES::SetBinding(int nameID, int bindingPoint, int size)
{
    const int index = Find(nameID, size);
    if (index >= 0 && bindingPoint >= 0)
        m_Records[index].bindingPoint = SInt16(bindingPoint);
    return index;
}

void ConstantBufferSetGLES::SetData(int index, int offset, const void* source, int length)
{
    if (index < 0 || index >= int(m_Records.size()) || offset < 0 || length <= 0)
        return;
    Record& record = m_Records[index];
    if (offset >= record.size)
        return;
    length = std::min(length, record.size - offset);
    if (std::memcmp(record.shadow + offset, source, size_t(length)) == 0)
        return;
    std::memcpy(record.shadow + offset, source, size_t(length));
    record.dirty = true;
}

void ConstantBufferSetGLES::Update(GLWrapperGLES& gl)
{
    for (Record& record : m_Records)
    {
        if (record.dirty)
        {
            if (record.buffer->IsInUse())
            {
                record.buffer->Release();
                record.buffer = DataBufferPoolGLES::Get().Acquire(size_t(record.size), kDataBufferUniform, false);
            }
            record.buffer->Upload(0, size_t(record.size), record.shadow);
        }
        if (record.bindingPoint >= 0)
            gl.BindUniformBuffer(record.bindingPoint, record.buffer->GetBuffer());
        record.dirty = false;
    }
}

void ConstantBufferSetGLES::MarkUsed()
{
    for (Record& record : m_Records)
    {
        if (record.bindingPoint >= 0)
            record.buffer->RecordUse();
    }
}

void ConstantBufferSetGLES::Clear()
{
    for (Record& record : m_Records)
    {
        ORVEX_FREE(kMemGfxDevice, record.shadow);
        if (record.buffer != nullptr)
            record.buffer->Release();
    }
    m_Records.clear();
    m_Keys.clear();
}
