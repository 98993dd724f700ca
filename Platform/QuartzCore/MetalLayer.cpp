#include "Platform/QuartzCore/MetalLayer.h"

#include <algorithm>

std::shared_ptr<MTLDrawable> CAMetalLayer::NextDrawable()
{
    if (m_Device == nullptr || !m_Available)
        return nullptr;
    const uint32_t width = uint32_t(std::max(GetPixelWidth(), 1));
    const uint32_t height = uint32_t(std::max(GetPixelHeight(), 1));
    // Three textures take turns, as a display's swap chain does; one of another size or format is
    // made anew.
    std::shared_ptr<MTLTexture>& slot = m_Pool[m_Next];
    m_Next = (m_Next + 1) % 3;
    if (slot == nullptr || slot->width() != width || slot->height() != height || slot->pixelFormat() != m_PixelFormat)
    {
        MTLTextureDescriptor descriptor;
        descriptor.pixelFormat = m_PixelFormat;
        descriptor.width = width;
        descriptor.height = height;
        slot = m_Device->newTexture(descriptor);
        if (slot == nullptr)
            return nullptr;
    }
    std::shared_ptr<MTLWindowPresenter> window =
        m_Window != nullptr ? m_Window->Prepare(m_Device, int(width), int(height)) : nullptr;
    return std::make_shared<CAMetalDrawable>(m_Shown, slot, window);
}

std::shared_ptr<MTLTexture> CAMetalLayer::GetPresentedTexture() const
{
    std::lock_guard<std::mutex> lock(m_Shown->mutex);
    return m_Shown->texture;
}

int CAMetalLayer::GetPresentCount() const
{
    std::lock_guard<std::mutex> lock(m_Shown->mutex);
    return m_Shown->count;
}

void CAMetalDrawable::OnPresented()
{
    // Runs once the frame's commands are done: on the queue's completion thread, or on the thread
    // that committed the frame and waited for it.
    std::lock_guard<std::mutex> lock(m_Shown->mutex);
    m_Shown->texture = m_Texture;
    ++m_Shown->count;
}
