/*
 * Creates the textures GI output goes to and shares them between systems, one set of up to three
 * textures for each atlas. A system asks its source for a block, receives a pointer into the CPU
 * pixels of the atlas texture and wraps it in an updater. After the outputs are written,
 * MarkOutputsUpdated flags the slots of the set, and UploadChangedTextures later applies the
 * flagged textures. Use counts tie the two sides together: a set is freed by ReleaseUnusedSets
 * only once its systems have given their uses back.
 */
#include "Runtime/GI/Enlighten/GIOutputTextures.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Core/Utilities/HexString.h"
#include "Runtime/GI/Enlighten/OrvexGPUTexture.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/TextureAssets/Cubemap.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/RasterImage.h"

namespace
{
const UInt32 kGITextureHideFlags = 61;

// Clears row by row through the view, so nothing is assumed about how rows follow each other in
// memory. The data is made unique first so that the zeros reach this texture's own pixels. An
// image without a writable view is skipped.
void ZeroAllImages(Texture2D& texture)
{
    texture.MakeTextureDataUnique();
    for (int image = 0; image < texture.GetImageCount(); ++image)
    {
        RasterView view;
        if (texture.GetWritableImage(view, image, 0))
        {
            for (int y = 0; y < view.GetHeight(); ++y)
                std::memset(view.GetRow(y), 0, size_t(view.GetRowBytes()));
        }
    }
}
}

// A plain byte copy, undone exactly by HashToGuid. Each direction copies the size of its
// destination, so the two types must stay equally large.
Hash128 GuidToHash(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    std::memcpy(hash.bytes, &guid, sizeof(hash.bytes));
    return hash;
}

Geo::GeoGuid HashToGuid(const Hash128& hash)
{
    Geo::GeoGuid guid;
    std::memcpy(&guid, hash.bytes, sizeof(guid));
    return guid;
}

// Returns a zeroed and uploaded texture, or null when creation or sizing fails. Emission and
// irradiance get lightmap format 2 and colour space 0, every other type 0 and 1.
Texture2D* CreateGIOutputTexture(int width, int height, int type, const char* name)
{
    Texture2D* texture = Texture2D::CreateFromCode(kPostLoadCreatedFromCode, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kGITextureHideFlags);
    if (!texture->Reinitialize(width, height, kTexFormatRGBA32, 0, 1, 1, 0))
    {
        // The half-made object would otherwise stay alive with no one holding it.
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    const bool linear = type == kGITextureEmission || type == kGITextureIrradiance;
    texture->SetLightmapFormat(linear ? 2 : 0);
    texture->SetColorSpaceNoApply(linear ? 0 : 1);
    // Parts of an atlas that no system writes stay black because of this.
    ZeroAllImages(*texture);
    texture->UploadPixels(true);
    if (type == 0 || type == kGITextureAlbedo || type == kGITextureEmission || type == kGITextureInputLightingPoints)
        texture->SetFilterMode(kTexFilterNearest);
    return texture;
}

Cubemap* CreateGICubemap(int size, bool mipmaps)
{
    Cubemap* cubemap =
        static_cast<Cubemap*>(Object::Produce(ClassID(Cubemap), 0, kMemBaseObject, kCreateObjectDefault));
    if (cubemap == nullptr)
        return nullptr;
    // The cubemap comes from the general object factory, so its defaults and post-load step are
    // run by hand before it is given a size.
    cubemap->InitializeDefaults();
    cubemap->PostLoad(kPostLoadCreatedFromCode);
    cubemap->SetHideFlags(kGITextureHideFlags);
    if (!cubemap->Reinitialize(size, size, kTexFormatRGBA32, mipmaps ? UInt32(Texture2D::kCreateMipmaps) : 0u, 6, -1,
                               0))
    {
        DestroySingleObject(cubemap);
        return nullptr;
    }
    cubemap->SetFilterMode(kTexFilterTrilinear);
    cubemap->SetName("Orvex GI cubemap");
    cubemap->SetLightmapFormat(2);
    cubemap->SetColorSpaceNoApply(0);
    ZeroAllImages(*cubemap);
    cubemap->UploadPixels(true);
    return cubemap;
}

// Resolves the stored instance ID on every call instead of keeping a pointer. ID 0 marks an empty
// slot, and callers must be ready for null.
Texture2D* AtlasTextureSet::GetTexture(int index) const
{
    if (index < 0 || index > 2 || textures[index] == 0)
        return nullptr;
    return CastObjectTo<Texture2D>(Object::IDToPointer(textures[index]));
}

// Refuses while a use is outstanding, because systems hold pointers into the pixels of these
// textures. Otherwise it destroys the three textures and zeroes their IDs, so a second call finds
// nothing to destroy.
void AtlasTextureSet::Release()
{
    if (useCount.load() > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    for (SInt32& id : textures)
    {
        // The distance of the element from the start of the array is its slot index.
        if (Texture2D* texture = GetTexture(int(&id - textures)))
            DestroySingleObject(texture);
        id = 0;
    }
}

GIAtlasTextures::~GIAtlasTextures()
{
    ReleaseAll();
}

// True only the first time a system is noted. Both refusal messages share this set, so a system
// asked for again and again is reported once.
bool GIAtlasTextures::NoteRefused(const Hash128& systemGuid)
{
    return m_Refused.insert(systemGuid).second;
}

// Returns the address of the system's first texel inside the atlas pixels, or null. A null result
// does not mean that no set was acquired: a block that does not fit still gets its set, so the
// caller must look at both.
UInt8* GIAtlasTextures::AcquireSystemOutputTextures(const Hash128& systemGuid, AtlasTextureSet*& set, int outputIndex,
                                                    int blockWidth, int blockHeight)
{
    const EnlightenSystemInformation* system = m_Mapping != nullptr ? m_Mapping->FindSystem(systemGuid) : nullptr;
    const EnlightenSystemAtlasInformation* atlas = system != nullptr ? m_Mapping->GetSystemAtlas(system) : nullptr;
    set = nullptr;
    if (atlas == nullptr)
        return nullptr;
    const int size = atlas->atlasSize;
    if (size < 1 || size > kMaxGIAtlasSize)
    {
        if (NoteRefused(systemGuid))
            ErrorString(FormatString("GI system %s is refused: its atlas %s has a size of %d texels, outside 1 to %d.",
                                     Bytes16ToHexString(systemGuid.bytes).c_str(),
                                     Bytes16ToHexString(atlas->atlasHash.bytes).c_str(), size, kMaxGIAtlasSize));
        return nullptr;
    }
    // The kit writes the whole block: it must lie inside the atlas, which a stale or damaged
    // mapping (its offsets) or system (its output size) does not promise.
    const SInt64 x = system->atlasOffsetX, y = system->atlasOffsetY;
    // The offsets are 64-bit so that the sums cannot wrap. With size 512 and x 480, a width of 32
    // ends at 512 and fits, while 33 does not.
    const bool fits =
        blockWidth >= 0 && blockHeight >= 0 && x >= 0 && y >= 0 && x + blockWidth <= size && y + blockHeight <= size;
    if (!fits && NoteRefused(systemGuid))
        ErrorString(
            FormatString("GI system %s does not fit its atlas: its %d x %d output at (%lld, %lld) leaves the %d x "
                         "%d atlas %s. It is drawn black.",
                         Bytes16ToHexString(systemGuid.bytes).c_str(), blockWidth, blockHeight, (long long)x,
                         (long long)y, size, size, Bytes16ToHexString(atlas->atlasHash.bytes).c_str()));
    // Output 1 has a slot of its own and every other output index lands in slot 0.
    const int slot = outputIndex == 1 ? 1 : 0;

    auto found = m_Sets.find(atlas->atlasHash);
    AtlasTextureSet* atlasSet;
    if (found == m_Sets.end())
    {
        atlasSet = ORVEX_NEW(AtlasTextureSet, kMemGI)();
        m_Sets.emplace(atlas->atlasHash, atlasSet);
    }
    else
    {
        atlasSet = found->second;
        atlasSet->useCount.fetch_add(1);
    }
    set = atlasSet;

    Texture2D* texture = atlasSet->GetTexture(slot);
    // Made on the first request by any system of the atlas; later systems write their blocks into
    // the same texture.
    if (texture == nullptr)
    {
        texture = CreateGIOutputTexture(size, size, kGITextureIrradiance, "Orvex GI SystemTex RGBM");
        atlasSet->textures[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
        atlasSet->changed[slot] = 1;
    }
    // Directionality is precomputed data, so it is copied in here once for each acquisition of
    // output 1 and not written through an updater.
    if (slot == 1)
    {
        Texture2D* directionality = atlasSet->GetTexture(2);
        if (directionality == nullptr)
            directionality =
                CreateGIOutputTexture(size, size, kGITextureDirectionality, "Orvex GI SystemTex Directionality");
        const RadiosityData* data = m_Store != nullptr ? m_Store->FindSystemData(system->radiositySystemHash) : nullptr;
        RasterView destination;
        // The order matters: the writable view is taken after the data is made unique, so it
        // points at the pixels that will be uploaded. If the image is missing, the block keeps
        // what it held.
        if (fits && directionality != nullptr && data != nullptr && data->directionalityImage != nullptr &&
            directionality->MakeTextureDataUnique() && directionality->GetWritableImage(destination, 0, 0))
        {
            Geo::GeoRGBXTexture* image = data->directionalityImage;
            // Wraps the precomputed pixels without copying them, at four bytes per texel, and
            // takes the format of the destination.
            const RasterView source(image->GetWidth(), image->GetHeight(), image->GetWidth() * 4,
                                    directionality->GetTextureFormat(), image->GetPixels());
            if (!source.IsEmpty())
                RasterView::BlitAt(destination, system->atlasOffsetX, system->atlasOffsetY, source);
        }
        atlasSet->textures[2] = directionality != nullptr ? directionality->GetInstanceID() : 0;
        atlasSet->changed[2] = 1;
    }
    if (!fits || texture == nullptr || !texture->MakeTextureDataUnique())
        return nullptr;
    RasterView pixels;
    if (!texture->GetWritableImage(pixels, 0, 0))
        return nullptr;
    const int bytesPerPixel = GetBytesPerPixel(texture->GetTextureFormat());
    const int rowBytes = ComputeRowByteSize(size, texture->GetTextureFormat());
    // In a 256 texel atlas with four bytes per texel, a block at (64, 32) starts at 1024 * 32 + 64
    // * 4 = 33024 bytes.
    return pixels.GetPixels() + ptrdiff_t(rowBytes) * ptrdiff_t(y) + ptrdiff_t(x) * bytesPerPixel;
}

// The stride of a whole atlas row, not of the system's block, since the next row of a block lies
// one atlas row further on: 512 texels give 2048 bytes. The 4 matches the RGBA32 format the output
// textures are created with. Zero without an atlas.
int GIAtlasTextures::GetAtlasRowBytes(const Hash128& systemGuid)
{
    const EnlightenSystemAtlasInformation* atlas =
        m_Mapping != nullptr ? m_Mapping->FindSystemAtlas(systemGuid) : nullptr;
    return atlas != nullptr ? atlas->atlasSize * 4 : 0;
}

AtlasTextureSet* GIAtlasTextures::FindSet(const Hash128& atlasHash)
{
    auto found = m_Sets.find(atlasHash);
    return found != m_Sets.end() ? found->second : nullptr;
}

// Clears each flag before applying its texture, and reports a change even when the texture behind
// the flag is gone.
bool GIAtlasTextures::UploadChangedTextures()
{
    bool anyChanged = false;
    for (auto& entry : m_Sets)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (entry.second->changed[i] == 0)
                continue;
            anyChanged = true;
            entry.second->changed[i] = 0;
            if (Texture2D* texture = entry.second->GetTexture(i))
                texture->Apply(false, false);
        }
    }
    return anyChanged;
}

void GIAtlasTextures::ReleaseUnusedSets()
{
    for (auto it = m_Sets.begin(); it != m_Sets.end();)
    {
        // Release accepts the set because its count is zero. Erasing yields the next iterator, so
        // only the other branch advances.
        if (it->second->useCount.load() == 0)
        {
            it->second->Release();
            ORVEX_DELETE(it->second, kMemGI);
            it = m_Sets.erase(it);
        }
        else
            ++it;
    }
}

// Drops every set whatever its uses, which is why the counts are forced to zero: Release would
// otherwise refuse and leave the textures behind. Systems that still point at a set must be
// destroyed first, as their destructor touches its count.
void GIAtlasTextures::ReleaseAll()
{
    for (auto& entry : m_Sets)
    {
        entry.second->useCount.store(0);
        entry.second->Release();
        ORVEX_DELETE(entry.second, kMemGI);
    }
    m_Sets.clear();
}

// Keeps a reference to the source, which must therefore outlive the system's requests for output
// textures.
AtlasedSystem::AtlasedSystem(const Enlighten::RadSystemCore* core, const Enlighten::InputWorkspace* workspace,
                             const Enlighten::VisibilityData* visibility, IGIOutputTextureSource& source)
    : Enlighten::CpuSystem(core, workspace, visibility), m_Source(source)
{
    for (bool& written : m_OutputWritten)
        written = false;
}

AtlasedSystem::~AtlasedSystem()
{
    for (int i = 0; i < Enlighten::kSystemOutputCount; ++i)
    {
        // Each output texture held stands for one use of the set, so a system with two outputs
        // gives back two.
        if (m_AtlasTextureSet != nullptr && m_OutputTextures[i] != nullptr)
            m_AtlasTextureSet->useCount.fetch_sub(1);
        m_OutputWritten[i] = false;
        if (m_OutputTextures[i] != nullptr)
            m_OutputTextures[i]->Release();
        m_OutputTextures[i] = nullptr;
    }
}

Enlighten::IGpuTexture* AtlasedSystem::CreateOutputTexture(int outputIndex, int format)
{
    if (outputIndex < 0 || outputIndex >= Enlighten::kSystemOutputCount)
        return nullptr;
    int width = 0, height = 0;
    // One size serves both the acquisition and the updater, so the block checked against the atlas
    // is the block that gets written.
    Enlighten::GetTextureSize(m_RadiosityCore, 0, width, height);
    const Hash128 guid = GuidToHash(m_Guid);
    UInt8* pixels = m_Source.AcquireSystemOutputTextures(guid, m_AtlasTextureSet, outputIndex, width, height);
    // A refused block gets no storage: the kit writes nothing for it.
    const int rowBytes = pixels != nullptr ? m_Source.GetAtlasRowBytes(guid) : 0;
    OrvexGPUTextureUpdater* updater =
        OrvexGPUTextureUpdater::Create(format, rowBytes, pixels, width, height, GetActiveColorSpace(), 5, outputIndex);
    OrvexGPUTexture* texture = OrvexGPUTexture::Create(updater);
    if (texture == nullptr)
    {
        if (updater != nullptr)
            updater->Release();
        // The use the acquisition counted goes back, with or without pixels.
        if (m_AtlasTextureSet != nullptr)
            m_AtlasTextureSet->useCount.fetch_sub(1);
    }
    if (m_OutputTextures[outputIndex] != nullptr)
    {
        // A second request for the same output replaces the first and gives its use back.
        if (m_AtlasTextureSet != nullptr)
            m_AtlasTextureSet->useCount.fetch_sub(1);
        m_OutputTextures[outputIndex]->Release();
    }
    m_OutputTextures[outputIndex] = texture;
    return texture;
}

// Finishes the updater of each written output before flagging its atlas slot, so the next upload
// finds complete pixels. Outputs not written since the last call are left alone.
void AtlasedSystem::MarkOutputsUpdated()
{
    for (int i = 0; i < Enlighten::kSystemOutputCount; ++i)
    {
        if (!m_OutputWritten[i])
            continue;
        if (m_OutputTextures[i] != nullptr)
            m_OutputTextures[i]->GetUpdater()->UpdateFinished();
        m_OutputWritten[i] = false;
        // Uses the same slot choice as the acquisition. Slot 2 is not flagged here, since
        // directionality changes only when it is acquired.
        if (m_AtlasTextureSet != nullptr)
            m_AtlasTextureSet->changed[i == 1 ? 1 : 0] = 1;
    }
}
