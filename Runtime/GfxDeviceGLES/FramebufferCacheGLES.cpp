/*
 * Keeps one GL framebuffer for each distinct set of attachments and switches the context between
 * them lazily. SetRenderTarget invalidates what the outgoing target marked for discard, then
 * records a pending setup with its framebuffer; PrepareTarget, which Clear runs too, binds it,
 * applies the requested viewport and scissor and deals with contents that need no loading. The
 * cache therefore holds two setups, the pending and the active one, each with a flag telling
 * whether its surfaces still exist. Releasing a surface removes the framebuffers whose key names
 * its texture or renderbuffers, then FallBack replaces the setups that used it. GL work needs the
 * cache's context current; QueueSurfaceRelease postpones it until OnContextCurrent.
 */
#include "Runtime/GfxDeviceGLES/FramebufferCacheGLES.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GLContextTableGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace FramebufferCacheDetail
{
// PrepareTarget takes the larger of two depth load actions and compares it with this value, so a
// load action with a higher number would hide it.
const UInt8 kLoadActionDontCare = 2;
// MarkSurfaceForDiscard puts this on a surface; DiscardMarked resets it to 0 once it has been
// seen.
const UInt8 kStoreActionDiscard = 1;

// A null or placeholder surface keeps its slot in a setup, but nothing is attached for it.
bool IsAttachable(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfacePlaceholder) == 0;
}

// The cast is unchecked: surfaces put into a setup must be RenderSurfaceGLES objects. Null stays
// null.
const RenderSurfaceGLES* AsGLES(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}

// Compares surface pointers, not GL names. The surface must not be null, as null would match a
// setup that has no depth surface.
bool SetupUses(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        if (setup.color[i] == surface)
            return true;
    }
    return setup.depth == surface;
}

// Level 1 (ES 2.0) renders only into level 0 of a texture.
bool CanRenderToMipLevels()
{
    return GetGraphicsCaps().gles.apiLevel != 1;
}

// The first colour surface of a setup, else its depth surface: what sizes its viewport.
const RenderSurfaceBase* SizingSurface(const RenderTargetSetup& setup)
{
    if (setup.colorCount > 0 && setup.color[0] != nullptr)
        return setup.color[0];
    // Null when the setup has neither; SetRenderTarget then asks for a 0 x 0 viewport.
    return setup.depth;
}
} // namespace FramebufferCacheDetail

// The key holds texture IDs and renderbuffer names rather than surface pointers, so different
// surfaces over the same GL objects share a framebuffer. Default surfaces without GL names give
// colorCount 1, zero names, hasDepth true, level 0 and face -1, which is a valid key of its own.
RenderTargetKeyGLES RenderTargetKeyGLES::FromSetup(const RenderTargetSetup& setup)
{
    using namespace FramebufferCacheDetail;
    RenderTargetKeyGLES key;
    // Unused slots must be zero, because operator< compares all colour slots and not just the
    // first colorCount.
    std::memset(&key, 0, sizeof(key));
    key.colorCount = std::max(0, std::min(setup.colorCount, int(kMaxSupportedRenderTargets)));
    // A lone placeholder gives the same key as a setup without colour, so both find the same
    // depth-only framebuffer.
    if (key.colorCount == 1 && IsPlaceholderSurface(setup.color[0]))
        key.colorCount = 0;
    for (int i = 0; i < key.colorCount; ++i)
    {
        if (const RenderSurfaceGLES* color = AsGLES(setup.color[i]))
        {
            key.colorTextures[i] = color->textureID;
            key.colorRenderbuffers[i] = color->renderbuffer;
        }
    }
    // Without an attachable depth surface the depth names stay 0 and the comparison skips them.
    key.hasDepth = IsAttachable(setup.depth);
    if (key.hasDepth)
    {
        const RenderSurfaceGLES* depth = AsGLES(setup.depth);
        key.depthTexture = depth->textureID;
        key.depthRenderbuffer = depth->renderbuffer;
        key.stencilRenderbuffer = depth->stencilRenderbuffer;
    }
    // Level and face belong to the key because a framebuffer attaches one image: rendering to
    // faces 0 and 1 of a cube map takes two framebuffers.
    key.mipLevel = setup.mipLevel;
    key.cubeFace = setup.cubemapFace;
    return key;
}

// The ordering of the framebuffer map. The first differing member decides, and whatever tells two
// framebuffers apart has to be compared here, or one setup would be handed the framebuffer of
// another.
bool RenderTargetKeyGLES::operator<(const RenderTargetKeyGLES& o) const
{
    if (UInt32(colorCount) != UInt32(o.colorCount))
        return UInt32(colorCount) < UInt32(o.colorCount);
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        if (UInt32(colorTextures[i]) != UInt32(o.colorTextures[i]))
            return UInt32(colorTextures[i]) < UInt32(o.colorTextures[i]);
        if (colorRenderbuffers[i] != o.colorRenderbuffers[i])
            return colorRenderbuffers[i] < o.colorRenderbuffers[i];
    }
    if (hasDepth != o.hasDepth)
        return hasDepth < o.hasDepth;
    // Both keys agree on hasDepth by now, so testing one of them is enough.
    if (hasDepth)
    {
        if (depthRenderbuffer != o.depthRenderbuffer)
            return depthRenderbuffer < o.depthRenderbuffer;
        if (UInt32(depthTexture) != UInt32(o.depthTexture))
            return UInt32(depthTexture) < UInt32(o.depthTexture);
        if (stencilRenderbuffer != o.stencilRenderbuffer)
            return stencilRenderbuffer < o.stencilRenderbuffer;
    }
    if (UInt32(mipLevel) != UInt32(o.mipLevel))
        return UInt32(mipLevel) < UInt32(o.mipLevel);
    // The unsigned comparison puts face -1 (4294967295) after faces 0 to 5; the order itself is
    // arbitrary but has to be consistent.
    return UInt32(cubeFace) < UInt32(o.cubeFace);
}

bool RenderTargetKeyGLES::operator==(const RenderTargetKeyGLES& o) const
{
    // Derived from the ordering, so equality cannot disagree with what the map treats as the same
    // key.
    return !(*this < o) && !(o < *this);
}

bool RenderTargetKeyGLES::UsesTexture(TextureID texture) const
{
    // ID 0 stands for no texture. Without this test a surface that has only a renderbuffer would
    // match the empty texture slots of unrelated keys, and its release would remove their
    // framebuffers.
    if (texture == 0)
        return false;
    for (int i = 0; i < colorCount; ++i)
    {
        if (colorTextures[i] == texture)
            return true;
    }
    return hasDepth && depthTexture == texture;
}

bool RenderTargetKeyGLES::UsesRenderbuffer(GLuint renderbuffer) const
{
    // Surfaces often have no separate stencil buffer, so callers pass 0 here; it must match
    // nothing.
    if (renderbuffer == 0)
        return false;
    for (int i = 0; i < colorCount; ++i)
    {
        if (colorRenderbuffers[i] == renderbuffer)
            return true;
    }
    return hasDepth && (depthRenderbuffer == renderbuffer || stencilRenderbuffer == renderbuffer);
}

// Describes level 0 of at most one colour and one depth surface, with all load and store actions
// 0. A null colour gives colorCount 0, that is a depth-only setup.
RenderTargetSetup MakeRenderTargetSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    return setup;
}

// Both setups start as copies of the default one but are flagged invalid: the pending setup
// becomes valid in SetRenderTarget, the active one in Activate.
FramebufferCacheGLES::FramebufferCacheGLES(GLWrapperGLES& gl, GLContextRecordGLES* owner,
                                           FramebufferCacheDeviceGLES* device)
    : m_ActiveFramebufferValue(0), m_CurrentFramebuffer(0), m_AppliedViewport(), m_AppliedScissor(),
      m_ActiveSetupValid(false), m_PendingFramebuffer(0), m_RequestedViewport(), m_RequestedScissor(),
      m_PendingSetupValid(false), m_TargetPending(false), m_OwnsDefaultFramebuffer(false), m_Owner(owner), m_GL(gl),
      m_Device(device), m_DefaultFramebuffer(0), m_QueuedTextures(kMemGfxDevice), m_QueuedRenderbuffers(kMemGfxDevice)
{
    std::memset(static_cast<void*>(&m_DefaultColor), 0, sizeof(m_DefaultColor));
    std::memset(static_cast<void*>(&m_DefaultDepth), 0, sizeof(m_DefaultDepth));
    m_SecondSetup = MakeRenderTargetSetup(nullptr, nullptr);
    RebuildDefaultSetup();
    m_ActiveSetup = m_DefaultSetup;
    m_PendingSetup = m_DefaultSetup;
}

// Deletes no cached framebuffers; Destroy does that, and has to run before this while the context
// is current.
FramebufferCacheGLES::~FramebufferCacheGLES() = default;

// The setup points at surfaces stored inside this object, so a copied or moved cache would still
// refer to the surfaces of the old one.
void FramebufferCacheGLES::RebuildDefaultSetup()
{
    m_DefaultSetup = MakeRenderTargetSetup(&m_DefaultColor, &m_DefaultDepth);
}

// Decides how PrepareTarget drops unneeded contents: by invalidating the attachments, or by
// clearing them where the driver cannot invalidate.
bool FramebufferCacheGLES::PrefersInvalidation() const
{
    return GetGraphicsCaps().gles.hasInvalidateFramebuffer;
}

// Looks the setup up by key and creates the framebuffer on a miss. Creation restores the previous
// binding, so asking for a framebuffer does not change the one drawn into.
GLuint FramebufferCacheGLES::GetFramebuffer(const RenderTargetSetup& setup)
{
    const RenderTargetKeyGLES key = RenderTargetKeyGLES::FromSetup(setup);
    FramebufferMap::const_iterator found = m_Framebuffers.find(key);
    // The iterator is tested, not the name: 0, the window system's framebuffer, is a valid cached
    // result.
    if (found != m_Framebuffers.end())
        return found->second;
    const GLuint framebuffer = CreateFramebufferFor(setup);
    m_Framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

GLuint FramebufferCacheGLES::GetDepthFramebuffer(RenderSurfaceBase* depth)
{
    return GetFramebuffer(MakeRenderTargetSetup(nullptr, depth));
}

// The helper setup has face -1, which CreateFramebufferFor clamps to 0, so a cube map surface gets
// its first face at level 0.
GLuint FramebufferCacheGLES::GetColorFramebuffer(RenderSurfaceBase* color)
{
    return GetFramebuffer(MakeRenderTargetSetup(color, nullptr));
}

void FramebufferCacheGLES::RegisterFramebuffer(const RenderTargetSetup& setup, GLuint framebuffer)
{
    // Replaces an entry with the same key, where the emplace in GetFramebuffer would keep the
    // existing one.
    m_Framebuffers[RenderTargetKeyGLES::FromSetup(setup)] = framebuffer;
}

void FramebufferCacheGLES::RegisterExternalFramebuffer(const RenderTargetSetup& setup, GLuint framebuffer)
{
    RegisterFramebuffer(setup, framebuffer);
    // 0 needs no record, since RemoveFramebuffers and Destroy skip it anyway.
    if (framebuffer != 0)
        m_ExternalFramebuffers.insert(framebuffer);
}

// Builds a framebuffer for the setup and returns its name without caching it; the callers store
// it. Attachments, draw buffers and label are set while it is bound, then the earlier binding
// comes back.
GLuint FramebufferCacheGLES::CreateFramebufferFor(const RenderTargetSetup& setup)
{
    using namespace FramebufferCacheDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLEntryPointsGLES& api = m_GL.gl;
    const GLTranslateGLES& translate = m_GL.GetTranslate();
    const GLuint framebuffer = m_GL.CreateFramebuffer();
    // An unset binding is restored as framebuffer 0.
    const GLuint previous = m_GL.GetFramebufferBinding(0) == kGLUnsetName ? 0 : m_GL.GetFramebufferBinding(0);
    m_GL.BindFramebuffer(0, framebuffer);
    const GLenum target =
        caps.gles.drawFramebufferTarget != 0 ? GLenum(caps.gles.drawFramebufferTarget) : GLenum(GL_FRAMEBUFFER);
    const int colorCount = std::max(0, std::min(setup.colorCount, int(kMaxSupportedRenderTargets)));

    for (int i = 0; i < colorCount; ++i)
    {
        const RenderSurfaceGLES* color = AsGLES(setup.color[i]);
        if (!IsAttachable(color))
            continue;
        // The attachment point follows the slot, not a running count: with a placeholder in slot 0
        // and a texture in slot 1, the texture goes to GL_COLOR_ATTACHMENT1.
        const GLenum attachment = GLenum(GL_COLOR_ATTACHMENT0 + i);
        // A renderbuffer takes precedence; the texture is looked up only for surfaces without one.
        const TextureRecordGLES* record = color->renderbuffer == 0 ? FindTextureGLES(color->textureID) : nullptr;
        if (record != nullptr && record->texture != 0 && color->formatRow != 0)
        {
            int level = setup.mipLevel;
            if (level != 0 && !CanRenderToMipLevels())
            {
                WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
                // The key keeps the requested level, so levels 0 and 2 get separate framebuffers
                // here that both render into level 0.
                level = 0;
            }
            if (color->dim == 4)
            {
                // The face enums are consecutive from GL_TEXTURE_CUBE_MAP_POSITIVE_X, so face 3 is
                // NEGATIVE_Y. Face -1, meaning none chosen, becomes 0.
                const int face = std::max(0, std::min(setup.cubemapFace, 5));
                api.glFramebufferTexture2D(target, attachment, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face),
                                           record->texture, level);
            }
            else if (color->samples > 1 && caps.hasMultisampledRenderToTexture)
            {
                // The texture stays single-sampled: the driver renders with the given sample count
                // and resolves into the texture by itself.
                api.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, record->texture, level,
                                                      color->samples);
            }
            else
            {
                api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, record->texture, level);
            }
        }
        else
        {
            // Also reached by surfaces with neither a texture nor a renderbuffer, where name 0
            // attaches nothing.
            api.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, color->renderbuffer);
        }
    }

    const RenderSurfaceGLES* depth = AsGLES(setup.depth);
    if (IsAttachable(depth))
    {
        // Both the device and the surface's format must offer stencil; the branches below use this
        // to fill or empty the stencil attachment.
        const bool hasStencil =
            caps.hasStencil && (translate.GetFormat(depth->formatRow).flags & kGLFormatStencil) != 0;
        const TextureRecordGLES* record = depth->renderbuffer == 0 ? FindTextureGLES(depth->textureID) : nullptr;
        if (record != nullptr && record->texture != 0)
        {
            // Depth is attached at level 0 whatever level the colour surfaces use.
            api.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, record->texture, 0);
            if (hasStencil && caps.hasDepthStencilTextures)
            {
                // A separate stencil buffer wins; otherwise the depth texture holds stencil as
                // well and goes on both attachment points.
                if (depth->stencilRenderbuffer != 0)
                    api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                  depth->stencilRenderbuffer);
                else
                    api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, record->texture, 0);
            }
            else
            {
                api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            }
        }
        else
        {
            api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            // A separate stencil buffer comes first, then the depth renderbuffer itself if its
            // format includes stencil, else nothing. With depth renderbuffer 7, no separate
            // stencil and a depth-stencil format, 7 is attached twice.
            const GLuint stencil = depth->stencilRenderbuffer != 0 ? depth->stencilRenderbuffer
                                   : hasStencil                    ? depth->renderbuffer
                                                                   : 0;
            api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
    }

    // The draw buffer list is state of the bound framebuffer, so it is set once here and need not
    // be sent again on later binds. Slots without an attachment get GL_NONE, which keeps fragment
    // output i tied to attachment i.
    if (colorCount > 0 && caps.gles.hasDrawBuffers)
    {
        GLenum buffers[kMaxSupportedRenderTargets];
        for (int i = 0; i < colorCount; ++i)
            buffers[i] = IsAttachable(setup.color[i]) ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GLenum(GL_NONE);
        m_GL.SetDrawBuffers(colorCount, buffers);
    }
    else if (colorCount == 0 && caps.gles.isDesktopGL)
    {
        // Desktop GL wants a depth-only framebuffer to draw into no colour buffer.
        const GLenum none = GL_NONE;
        m_GL.SetDrawBuffers(1, &none);
    }

    if (caps.gles.hasDebugLabels)
    {
        // The framebuffer takes the label its attachments share, if they all have the same one.
        std::string label;
        // "first" stays true until a surface has been visited, so a framebuffer without
        // attachments gets no label.
        bool first = true, same = true;
        auto visit = [&](const RenderSurfaceGLES* surface) {
            // One byte more than the 128 passed as the limit, and zeroed, so the text stays
            // terminated. An attachment without a label reads as an empty string and so differs
            // from a labelled one.
            char text[129] = {};
            const TextureRecordGLES* record =
                surface->renderbuffer == 0 ? FindTextureGLES(surface->textureID) : nullptr;
            if (record != nullptr && record->texture != 0)
                m_GL.GetObjectLabel(kGLLabelTexture, record->texture, 128, nullptr, text);
            else if (surface->renderbuffer != 0)
                m_GL.GetObjectLabel(kGLLabelRenderbuffer, surface->renderbuffer, 128, nullptr, text);
            if (first)
                label = text;
            else if (label != text)
                same = false;
            first = false;
        };
        for (int i = 0; i < colorCount; ++i)
        {
            if (IsAttachable(setup.color[i]))
                visit(AsGLES(setup.color[i]));
        }
        if (IsAttachable(depth))
            visit(depth);
        if (!first && same)
            m_GL.ObjectLabel(kGLLabelFramebuffer, framebuffer, 0, label.c_str());
    }

    m_GL.BindFramebuffer(0, previous);
    return framebuffer;
}

// Resets the default surfaces to bare back buffer descriptions without GL names and with size 0,
// and files the framebuffer under their key. The returned pointers refer to members of the cache,
// so they stay valid while it lives and later changes to the default surfaces show through them.
void FramebufferCacheGLES::SetupDefault(RenderSurfaceGLES*& color, RenderSurfaceGLES*& depth, GLuint framebuffer)
{
    std::memset(static_cast<void*>(&m_DefaultColor), 0, sizeof(m_DefaultColor));
    m_DefaultColor.samples = 1;
    m_DefaultColor.dim = 2;
    m_DefaultColor.colorSurface = 1;
    m_DefaultColor.backBuffer = 1;
    std::memset(static_cast<void*>(&m_DefaultDepth), 0, sizeof(m_DefaultDepth));
    m_DefaultDepth.samples = 1;
    m_DefaultDepth.dim = 2;
    m_DefaultDepth.colorSurface = 0;
    m_DefaultDepth.backBuffer = 1;
    RebuildDefaultSetup();
    // kGLUnsetName asks for a framebuffer of the cache's own, which Destroy will then delete.
    if (framebuffer == kGLUnsetName)
    {
        framebuffer = CreateFramebufferFor(m_DefaultSetup);
        m_OwnsDefaultFramebuffer = true;
    }
    else if (framebuffer != m_DefaultFramebuffer)
    {
        // Ownership ends only when a different framebuffer comes in. OnContextCurrent passes the
        // current default back, and a framebuffer created above must stay owned then.
        m_OwnsDefaultFramebuffer = false;
    }
    RegisterFramebuffer(m_DefaultSetup, framebuffer);
    m_DefaultFramebuffer = framebuffer;
    color = &m_DefaultColor;
    depth = &m_DefaultDepth;
}

// Copies the surfaces into the members, so pointers handed out by SetupDefault remain good. New GL
// names mean a new key, hence the framebuffer is registered again.
void FramebufferCacheGLES::SetDefaultSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth,
                                              GLuint framebuffer)
{
    m_DefaultColor = color;
    m_DefaultDepth = depth;
    RebuildDefaultSetup();
    RegisterFramebuffer(m_DefaultSetup, framebuffer);
    if (framebuffer != m_DefaultFramebuffer)
        m_OwnsDefaultFramebuffer = false;
    m_DefaultFramebuffer = framebuffer;
}

// Unlike SetDefaultSurfaces, takes no framebuffer: it is found or built from the GL objects the
// surfaces name.
void FramebufferCacheGLES::SetDefaultSurfacesCreate(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth)
{
    m_DefaultColor = color;
    m_DefaultDepth = depth;
    RebuildDefaultSetup();
    // Cached under its key like any other framebuffer: removed with its surfaces.
    m_DefaultFramebuffer = GetFramebuffer(m_DefaultSetup);
    m_OwnsDefaultFramebuffer = false;
}

// Binds nothing for drawing yet: a target that is replaced before PrepareTarget runs costs no
// switch. Viewport and scissor return to the full size of the target, so a custom rectangle has to
// be set after this call.
void FramebufferCacheGLES::SetRenderTarget(const RenderTargetSetup& setup)
{
    // Must come first, while the outgoing framebuffer is still bound, because invalidation acts on
    // the bound one.
    DiscardMarked();
    m_PendingSetup = setup;
    m_PendingSetupValid = true;
    // A surface with a zero width or height stands for the back buffer and is replaced by the
    // cache's default surface; depth is handled the same way below.
    if (m_PendingSetup.colorCount > 0 && m_PendingSetup.color[0] != nullptr &&
        (m_PendingSetup.color[0]->width == 0 || m_PendingSetup.color[0]->height == 0))
        m_PendingSetup.color[0] = &m_DefaultColor;
    if (m_PendingSetup.depth != nullptr && (m_PendingSetup.depth->width == 0 || m_PendingSetup.depth->height == 0))
        m_PendingSetup.depth = &m_DefaultDepth;
    m_TargetPending = true;
    // A 512 x 256 first colour surface gives {0, 0, 512, 256}; a depth-only setup takes the size
    // of its depth surface.
    const RenderSurfaceBase* sizing = FramebufferCacheDetail::SizingSurface(m_PendingSetup);
    const RectInt full = {0, 0, sizing != nullptr ? sizing->width : 0, sizing != nullptr ? sizing->height : 0};
    m_RequestedViewport = full;
    m_RequestedScissor = full;
    // Looked up after the substitutions above, so the key describes the surfaces really used.
    m_PendingFramebuffer = GetFramebuffer(m_PendingSetup);
}

// Selects the default (0), pending (1) or second setup (any other number) and makes it the pending
// one. With discard, PrepareTarget will treat the old contents as unneeded.
void FramebufferCacheGLES::BindSetup(int which, bool discard)
{
    // A copy, so the changed actions do not stick to the stored default or second setup.
    RenderTargetSetup setup = which == 0 ? m_DefaultSetup : which == 1 ? m_PendingSetup : m_SecondSetup;
    if (discard)
    {
        using FramebufferCacheDetail::kLoadActionDontCare;
        std::fill(std::begin(setup.colorLoadAction), std::end(setup.colorLoadAction), kLoadActionDontCare);
        std::fill(std::begin(setup.colorStoreAction), std::end(setup.colorStoreAction), kLoadActionDontCare);
        setup.depthLoadAction = kLoadActionDontCare;
        setup.depthStoreAction = kLoadActionDontCare;
        if (setup.colorCount > 0 && setup.color[0] != nullptr)
            setup.color[0]->loadAction = kLoadActionDontCare;
        if (setup.depth != nullptr)
            setup.depth->loadAction = kLoadActionDontCare;
    }
    SetRenderTarget(setup);
}

// Invalidates the attachments of the active setup that were marked for discard. Surfaces in colour
// slots 0 and 2 give colorFlags 1 | 4 = 5.
void FramebufferCacheGLES::DiscardMarked()
{
    using FramebufferCacheDetail::kStoreActionDiscard;
    UInt32 colorFlags = 0;
    bool depth = false;
    for (int i = 0; i < m_ActiveSetup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceBase* color = m_ActiveSetup.color[i];
        if (color != nullptr && color->storeAction == kStoreActionDiscard)
        {
            // Reset so that the mark works once; otherwise contents rendered in a later pass would
            // be dropped as well.
            color->storeAction = 0;
            colorFlags |= 1U << i;
        }
    }
    if (m_ActiveSetup.depth != nullptr && m_ActiveSetup.depth->storeAction == kStoreActionDiscard)
    {
        m_ActiveSetup.depth->storeAction = 0;
        depth = true;
    }
    if (colorFlags != 0 || depth)
        Invalidate(colorFlags, depth);
}

// Makes the default (0) or pending (1) setup the active one and binds its framebuffer; any other
// value binds the current one again. m_TargetPending is left alone, so load actions are still
// handled by the next PrepareTarget.
void FramebufferCacheGLES::Activate(int which)
{
    if (which == 0)
    {
        m_ActiveSetup = m_DefaultSetup;
        m_CurrentFramebuffer = m_DefaultFramebuffer;
    }
    else if (which == 1)
    {
        m_ActiveSetup = m_PendingSetup;
        m_CurrentFramebuffer = m_PendingFramebuffer;
    }
    m_ActiveSetupValid = true;
    m_GL.BindFramebuffer(0, m_CurrentFramebuffer);
    ApplyViewport();
    ApplyScissor();
}

// Has to run before drawing into a newly set target. It returns at once when nothing is pending,
// so calling it repeatedly is cheap.
void FramebufferCacheGLES::PrepareTarget()
{
    using FramebufferCacheDetail::kLoadActionDontCare;
    if (!m_TargetPending)
        return;
    // Comes before the loop below, which adds this target's own surfaces to the pending list;
    // afterwards they would be processed before anything was drawn into them.
    if (m_Device != nullptr)
        m_Device->GenerateMipsOfPendingSurfaces();
    Activate(1);

    UInt8 depthLoad = 0;
    if (m_ActiveSetup.depth != nullptr)
    {
        // Either the surface or the setup can say that the old depth is not needed: with 0 on the
        // surface and 2 in the setup the result is 2. The surface's mark is then used up.
        depthLoad = std::max(m_ActiveSetup.depth->loadAction, m_ActiveSetup.depthLoadAction);
        m_ActiveSetup.depth->loadAction = 0;
    }
    UInt32 colorFlags = 0;
    for (int i = 0; i < m_ActiveSetup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceGLES* color = static_cast<RenderSurfaceGLES*>(m_ActiveSetup.color[i]);
        if (color == nullptr)
            continue;
        // The setup carries the load action when its surfaces handed theirs over on binding.
        if (color->loadAction == kLoadActionDontCare || m_ActiveSetup.colorLoadAction[i] == kLoadActionDontCare)
            colorFlags |= 1U << i;
        color->loadAction = 0;
        const UInt32 autoMips = kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips;
        // Both flags are required: a surface that has mipmaps but does not generate them
        // automatically is left out.
        if ((color->flags & autoMips) == autoMips && m_Device != nullptr)
            m_Device->AddPendingMipSurface(color);
    }
    const bool depthNotNeeded = depthLoad == kLoadActionDontCare;
    if (PrefersInvalidation())
    {
        Invalidate(colorFlags, depthNotNeeded);
    }
    else if (m_Device != nullptr && ((colorFlags & 1) != 0 || depthNotNeeded))
    {
        // Without invalidation a clear makes the old contents irrelevant instead. Only colour slot
        // 0 is considered here, and stencil goes along with depth.
        m_Device->ClearWithStateOverride((colorFlags & 1) != 0, depthNotNeeded, depthNotNeeded,
                                         ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    }
    m_TargetPending = false;
}

// Binds the pending target first if there is one, then clears the parts of it that were asked for
// and exist.
void FramebufferCacheGLES::Clear(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil)
{
    using namespace FramebufferCacheDetail;
    if (!PrefersInvalidation() && m_TargetPending)
    {
        // A clear of the whole target makes the clear of unneeded contents redundant.
        RenderSurfaceBase* first = m_PendingSetup.colorCount > 0 ? m_PendingSetup.color[0] : nullptr;
        // Compared with the requested viewport, since the applied one still belongs to the
        // previous target.
        if (first != nullptr && m_RequestedViewport == RectInt{0, 0, first->width, first->height})
        {
            // Surface and setup are both reset because PrepareTarget acts on a mark in either.
            first->loadAction = 0;
            m_PendingSetup.colorLoadAction[0] = 0;
            if (m_PendingSetup.depth != nullptr)
                m_PendingSetup.depth->loadAction = 0;
            m_PendingSetup.depthLoadAction = 0;
        }
    }
    PrepareTarget();
    const RenderSurfaceBase* firstColor = m_ActiveSetup.colorCount > 0 ? m_ActiveSetup.color[0] : nullptr;
    const RenderSurfaceGLES* depthSurface = static_cast<const RenderSurfaceGLES*>(m_ActiveSetup.depth);
    const bool clearColor = (clearFlags & kGfxClearColor) != 0 && IsAttachable(firstColor);
    const bool clearDepth = (clearFlags & kGfxClearDepth) != 0 && IsAttachable(depthSurface);
    // Stencil needs a depth surface that actually contains it; requests for absent parts are
    // dropped, and with none left the device is not called.
    const bool clearStencil =
        (clearFlags & kGfxClearStencil) != 0 && IsAttachable(depthSurface) && SurfaceHasStencil(depthSurface);
    if (m_Device != nullptr && (clearColor || clearDepth || clearStencil))
        m_Device->ClearWithStateOverride(clearColor, clearDepth, clearStencil, color, depth, stencil);
}

// While a target is pending the rectangle is only stored, and Activate sends it after binding.
// Otherwise it takes effect immediately.
void FramebufferCacheGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (!m_TargetPending)
        ApplyViewport();
}

// Deferred in the same way as the viewport.
void FramebufferCacheGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_TargetPending)
        ApplyScissor();
}

// Skips the GL call when the rectangle is already set. That holds only if nothing else changes the
// viewport behind the cache; BeginFrame and OnContextCurrent reset the applied value for this
// reason.
void FramebufferCacheGLES::ApplyViewport()
{
    if (m_RequestedViewport == m_AppliedViewport)
        return;
    m_AppliedViewport = m_RequestedViewport;
    m_GL.gl.glViewport(m_AppliedViewport.x, m_AppliedViewport.y, m_AppliedViewport.width, m_AppliedViewport.height);
}

void FramebufferCacheGLES::ApplyScissor()
{
    if (m_RequestedScissor == m_AppliedScissor)
        return;
    m_AppliedScissor = m_RequestedScissor;
    m_GL.gl.glScissor(m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.width, m_AppliedScissor.height);
}

// Tells the driver that the given attachments' contents may be dropped. It works on the bound
// framebuffer, which must be m_CurrentFramebuffer. With colorFlags 5 and depth on a framebuffer
// other than 0, the list is colour attachments 0 and 2, depth and stencil: four entries.
void FramebufferCacheGLES::Invalidate(UInt32 colorFlags, bool depth)
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer)
        return;
    // GL names the buffers of framebuffer 0 differently: GL_COLOR, GL_DEPTH and GL_STENCIL in
    // place of the attachment points.
    const bool windowSystem = m_CurrentFramebuffer == 0;
    // Room for all colour slots plus depth and stencil.
    GLenum attachments[kMaxSupportedRenderTargets + 2];
    int count = 0;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        if ((colorFlags & (1U << i)) != 0)
            attachments[count++] = windowSystem ? GLenum(GL_COLOR) : GLenum(GL_COLOR_ATTACHMENT0 + i);
    }
    if (depth)
    {
        const RenderSurfaceGLES* activeDepth = static_cast<const RenderSurfaceGLES*>(m_ActiveSetup.depth);
        const bool hasDepthFormat = activeDepth != nullptr &&
                                    (m_GL.GetTranslate().GetFormat(activeDepth->formatRow).flags & kGLFormatDepth) != 0;
        if (!windowSystem)
        {
            attachments[count++] = GL_DEPTH_ATTACHMENT;
            attachments[count++] = GL_STENCIL_ATTACHMENT;
        }
        else if (hasDepthFormat)
        {
            attachments[count++] = GL_DEPTH;
            attachments[count++] = GL_STENCIL;
        }
    }
    if (count > 0)
        m_GL.gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

void FramebufferCacheGLES::DiscardDefaultDepth()
{
    // Invalidation would hit whichever framebuffer is bound, so this does nothing unless that is
    // the default one.
    if (GetGraphicsCaps().gles.hasInvalidateFramebuffer && m_DefaultFramebuffer == m_CurrentFramebuffer)
        Invalidate(0, true);
}

// Takes the binding from the GL wrapper and forgets the applied rectangles, as both may have
// changed since the last frame. The pending flag makes the next PrepareTarget bind the target
// again.
void FramebufferCacheGLES::BeginFrame()
{
    m_TargetPending = true;
    const GLuint bound = m_GL.GetFramebufferBinding(0);
    m_CurrentFramebuffer = bound == kGLUnsetName ? 0 : bound;
    m_AppliedViewport = RectInt();
    m_AppliedScissor = RectInt();
}

// Drops the cached framebuffers whose key satisfies the predicate and deletes those the cache may
// delete. Each one is bound for detaching, so the starting binding is restored at the end unless
// that framebuffer was itself deleted. Callers that go on using m_CurrentFramebuffer have to read
// the binding again.
template<typename Matches>
void FramebufferCacheGLES::RemoveFramebuffers(Matches matches)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target =
        caps.gles.drawFramebufferTarget != 0 ? GLenum(caps.gles.drawFramebufferTarget) : GLenum(GL_FRAMEBUFFER);
    const GLuint start = m_GL.GetFramebufferBinding(0) == kGLUnsetName ? 0 : m_GL.GetFramebufferBinding(0);
    bool startRemoved = false;
    for (FramebufferMap::iterator it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        GLuint framebuffer = it->second;
        if (framebuffer == 0 || !matches(it->first))
        {
            ++it;
            continue;
        }
        if (m_ExternalFramebuffers.count(framebuffer) != 0)
        {
            // Its owner deletes it; another key may still name it.
            if (framebuffer == m_DefaultFramebuffer)
                m_DefaultFramebuffer = 0;
            it = m_Framebuffers.erase(it);
            continue;
        }
        // A reference into the map entry, valid only until the erase below.
        const RenderTargetKeyGLES& key = it->first;
        m_GL.BindFramebuffer(0, framebuffer);
        // With texture 0, GL detaches whatever image is attached, so this also serves cube faces
        // and renderbuffers.
        for (int i = 0; i < key.colorCount; ++i)
            m_GL.gl.glFramebufferTexture2D(target, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D, 0, 0);
        if (key.hasDepth)
        {
            m_GL.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            m_GL.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        startRemoved = startRemoved || framebuffer == start;
        // Done before the deletion, so that the call below is passed 0 and not the name being
        // deleted.
        if (framebuffer == m_DefaultFramebuffer)
        {
            m_DefaultFramebuffer = 0;
            m_OwnsDefaultFramebuffer = false;
        }
        m_GL.DeleteFramebuffer(framebuffer, m_DefaultFramebuffer);
        it = m_Framebuffers.erase(it);
    }
    // A deleted name must not be bound again: OpenGL ES would create a new, empty framebuffer
    // under it.
    if (!startRemoved)
        m_GL.BindFramebuffer(0, start);
}

// Frees a surface's GL objects in a fixed order: other contexts are told, framebuffers naming the
// objects go, setups using the surface are replaced, and only then are the texture and
// renderbuffers deleted.
void FramebufferCacheGLES::ReleaseSurface(RenderSurfaceGLES* surface, GLContextTableGLES* contexts)
{
    using FramebufferCacheDetail::SetupUses;
    if (surface == nullptr)
        return;
    // Comes first, while the surface still carries the GL names that other contexts need to find
    // their framebuffers.
    if (contexts != nullptr)
        contexts->NotifySurfaceRelease(this, surface);

    const TextureID texture = surface->textureID;
    const GLuint renderbuffer = surface->renderbuffer;
    const GLuint stencil = surface->stencilRenderbuffer;
    RemoveFramebuffers([&](const RenderTargetKeyGLES& key) {
        return key.UsesTexture(texture) || key.UsesRenderbuffer(renderbuffer) || key.UsesRenderbuffer(stencil);
    });

    // RemoveFramebuffers may have deleted the bound framebuffer, so the current name is read
    // again.
    const GLuint bound = m_GL.GetFramebufferBinding(0);
    m_CurrentFramebuffer = bound == kGLUnsetName ? 0 : bound;
    // A setup already flagged invalid is not examined, since its pointers may be stale.
    const bool pendingUsed = m_PendingSetupValid && SetupUses(m_PendingSetup, surface);
    const bool activeUsed = m_ActiveSetupValid && SetupUses(m_ActiveSetup, surface);
    if (pendingUsed)
        m_PendingSetupValid = false;
    if (activeUsed)
        m_ActiveSetupValid = false;
    if (pendingUsed)
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    // Switches away before the attachments are deleted below.
    if (pendingUsed || activeUsed)
        FallBack();

    if (texture != 0)
    {
        if (m_Device != nullptr)
            m_Device->DeleteSurfaceTexture(texture);
    }
    // The separate stencil buffer belongs to the surface too.
    if (renderbuffer != 0)
        m_GL.DeleteRenderbuffer(surface->renderbuffer);
    if (stencil != 0)
        m_GL.DeleteRenderbuffer(surface->stencilRenderbuffer);
    // Keys built from this surface later must not contain renderbuffer names that GL may hand out
    // again.
    surface->renderbuffer = 0;
    surface->stencilRenderbuffer = 0;
}

// Like ReleaseSurface, but leaves the texture and renderbuffers to their owner and does not tell
// other contexts.
void FramebufferCacheGLES::ForgetSurface(const RenderSurfaceGLES& surface)
{
    using FramebufferCacheDetail::SetupUses;
    const TextureID texture = surface.textureID;
    const GLuint renderbuffer = surface.renderbuffer;
    const GLuint stencil = surface.stencilRenderbuffer;
    // Without GL names no key can match the surface.
    if (texture == 0 && renderbuffer == 0 && stencil == 0)
        return;
    RemoveFramebuffers([&](const RenderTargetKeyGLES& key) {
        return key.UsesTexture(texture) || key.UsesRenderbuffer(renderbuffer) || key.UsesRenderbuffer(stencil);
    });
    // RemoveFramebuffers keeps external names in this set as other keys may use them. Names no key
    // holds any more are dropped here; GL may reuse such a number for a framebuffer of the cache's
    // own, which would then never be deleted.
    for (auto it = m_ExternalFramebuffers.begin(); it != m_ExternalFramebuffers.end();)
    {
        bool named = false;
        for (const auto& entry : m_Framebuffers)
            named = named || entry.second == *it;
        it = named ? std::next(it) : m_ExternalFramebuffers.erase(it);
    }
    const GLuint bound = m_GL.GetFramebufferBinding(0);
    m_CurrentFramebuffer = bound == kGLUnsetName ? 0 : bound;
    const bool pendingUsed = m_PendingSetupValid && SetupUses(m_PendingSetup, &surface);
    const bool activeUsed = m_ActiveSetupValid && SetupUses(m_ActiveSetup, &surface);
    if (pendingUsed)
        m_PendingSetupValid = false;
    if (activeUsed)
        m_ActiveSetupValid = false;
    if (pendingUsed || activeUsed)
        FallBack();
}

// Repairs the setups after a surface has gone. If the active one is invalid, the pending one takes
// over, or the default when both are invalid. If only the pending one is invalid, the default
// becomes pending and the active target stays bound until PrepareTarget.
void FramebufferCacheGLES::FallBack()
{
    if (!m_ActiveSetupValid)
    {
        if (m_PendingSetupValid)
        {
            Activate(1);
        }
        else
        {
            // Has to precede SetRenderTarget, whose DiscardMarked reads the surfaces of the active
            // setup; the old setup may point at the released one.
            Activate(0);
            SetRenderTarget(m_DefaultSetup);
        }
    }
    else if (!m_PendingSetupValid)
    {
        SetRenderTarget(m_DefaultSetup);
    }
}

// Removes framebuffers only: the texture stays, and so do setups that refer to it. ID 0 removes
// nothing.
void FramebufferCacheGLES::RemoveForTexture(TextureID texture)
{
    RemoveFramebuffers([texture](const RenderTargetKeyGLES& key) { return key.UsesTexture(texture); });
}

void FramebufferCacheGLES::RemoveForRenderbuffer(GLuint renderbuffer)
{
    RemoveFramebuffers([renderbuffer](const RenderTargetKeyGLES& key) { return key.UsesRenderbuffer(renderbuffer); });
}

// Makes no GL calls, so it can run while this cache's context is not current. The surface must not
// be null. Its GL names are queued for ProcessQueuedRemovals, and the invalid setups are replaced
// when OnContextCurrent calls FallBack.
void FramebufferCacheGLES::QueueSurfaceRelease(RenderSurfaceGLES* surface)
{
    auto removeFrom = [surface](RenderTargetSetup& setup) {
        bool removed = false;
        for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        {
            if (setup.color[i] == surface)
            {
                // The pointer is cleared as well as the setup flagged, since the surface may be
                // gone before the context is next current.
                setup.color[i] = nullptr;
                removed = true;
            }
        }
        if (setup.depth == surface)
        {
            setup.depth = nullptr;
            removed = true;
        }
        return removed;
    };
    if (removeFrom(m_PendingSetup))
        m_PendingSetupValid = false;
    if (removeFrom(m_ActiveSetup))
        m_ActiveSetupValid = false;
    if (surface->textureID != 0)
        m_QueuedTextures.push_back(surface->textureID);
    if (surface->renderbuffer != 0)
        m_QueuedRenderbuffers.push_back(surface->renderbuffer);
    if (surface->stencilRenderbuffer != 0)
        m_QueuedRenderbuffers.push_back(surface->stencilRenderbuffer);
}

// Needs the context current. Deletes the framebuffers built on the queued names, not the textures
// or renderbuffers themselves.
void FramebufferCacheGLES::ProcessQueuedRemovals()
{
    for (TextureID texture : m_QueuedTextures)
        RemoveForTexture(texture);
    for (GLuint renderbuffer : m_QueuedRenderbuffers)
        RemoveForRenderbuffer(renderbuffer);
    m_QueuedTextures.clear();
    m_QueuedRenderbuffers.clear();
}

// Brings the cache back in step with its context. FallBack runs before the queued removals, so a
// target that lost a surface has been switched away from by the time its framebuffer is deleted.
void FramebufferCacheGLES::OnContextCurrent(RenderSurfaceGLES*& color, RenderSurfaceGLES*& depth)
{
    SetupDefault(color, depth, m_DefaultFramebuffer);
    m_TargetPending = true;
    const GLuint bound = m_GL.GetFramebufferBinding(0);
    m_CurrentFramebuffer = bound == kGLUnsetName ? 0 : bound;
    m_AppliedViewport = RectInt();
    m_AppliedScissor = RectInt();
    FallBack();
    ProcessQueuedRemovals();
}

// The blitter is prepared on every call and remains the cache's property; Destroy releases it.
TextureBlitGLES& FramebufferCacheGLES::GetTextureBlit(GfxDevice& device)
{
    m_Blit.Prepare(device, 1, false);
    return m_Blit;
}

// Deletes the framebuffers the cache owns, so the context must be current. Framebuffer 0, external
// ones and a default supplied from outside are only forgotten.
void FramebufferCacheGLES::Destroy()
{
    for (auto& entry : m_Framebuffers)
    {
        GLuint framebuffer = entry.second;
        if (framebuffer == 0 || (framebuffer == m_DefaultFramebuffer && !m_OwnsDefaultFramebuffer) ||
            m_ExternalFramebuffers.count(framebuffer) != 0)
            continue;
        m_GL.DeleteFramebuffer(framebuffer, 0);
    }
    if (m_OwnsDefaultFramebuffer)
        m_DefaultFramebuffer = 0;
    m_OwnsDefaultFramebuffer = false;
    m_Framebuffers.clear();
    m_ExternalFramebuffers.clear();
    m_Blit.Release();
    m_QueuedTextures.clear();
    m_QueuedRenderbuffers.clear();
}

// Drops the records without any GL call, so nothing is deleted; the default framebuffer's name and
// the setups are kept.
void FramebufferCacheGLES::Forget()
{
    m_Framebuffers.clear();
    m_ExternalFramebuffers.clear();
    m_QueuedTextures.clear();
    m_QueuedRenderbuffers.clear();
}

// Declares a surface's contents unneeded, both after the current pass and at the next bind.
void MarkSurfaceForDiscard(FramebufferCacheGLES& cache, RenderSurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    const RenderTargetSetup& active = cache.GetActiveSetup();
    bool isActive = active.depth == surface;
    for (int i = 0; i < active.colorCount && i < kMaxSupportedRenderTargets; ++i)
        isActive = isActive || active.color[i] == surface;
    // DiscardMarked looks only at the active setup. On any other surface the mark would linger and
    // drop the contents of a later pass.
    if (isActive && GetGraphicsCaps().gles.hasInvalidateFramebuffer)
        surface->storeAction = FramebufferCacheDetail::kStoreActionDiscard;
    // Set even for an inactive surface: the next PrepareTarget that binds it then need not
    // preserve the old contents.
    surface->loadAction = FramebufferCacheDetail::kLoadActionDontCare;
}
