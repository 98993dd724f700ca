/*
 * Ties a material asset to the substance system that generates its textures: it prepares a plain
 * data record, queues work for it and takes the result back. Loading runs PostLoad, which fills
 * the record through InitOutputs and queues the material unless it generates on demand. Later
 * input changes go through SetInputValue, and RequestRegeneration queues the next run.
 * FillSnapshot hands out a copy of the record and ApplyData merges one back. Flags, loading
 * behaviour and the linked pointer exist both as members and in the record, so GetData and
 * ApplyData keep them in step.
 */
#include "Runtime/Substance/ProceduralMaterial.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Substance/ProceduralTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

ORVEX_IMPLEMENT_SERIALIZE(ProceduralMaterial)

namespace
{
// Behaviour 5 is in both groups: it waits for a request and also uses the disk cache.
bool GeneratesOnDemand(SInt32 behavior)
{
    return behavior == 0 || behavior == 5;
}

bool UsesCache(SInt32 behavior)
{
    return behavior == 4 || behavior == 5;
}

// Truncation toward zero of a float the way the stored integers are kept: as a float again.
float Truncated(float value)
{
    // NaN and infinity become 0, so that the later conversion to SInt32 and the comparisons get an
    // ordinary number.
    return std::isfinite(value) ? std::trunc(value) : 0.0f;
}

// The format attribute lets the compiler check the arguments against the string; noreturn tells
// callers that nothing after the call runs.
[[noreturn]] void RaiseInvalidOperation(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseInvalidOperation(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseManagedException("System", "InvalidOperationException", format, arguments);
}
} // namespace

// May be called again: a class that is already registered returns before the hooks are set. The
// copy hook makes a generic material copy go through Clone, which also brings the inputs, textures
// and package along.
void ProceduralMaterial::RegisterClass()
{
    if (FindClassTypeRecord(kClassID) != nullptr)
        return;
    RegisterClassType(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(ProceduralMaterial)), &Produce,
                      false);
    GetClassRegistry().BuildDerivationMatrix();
    Texture::SetTextureSettingsListener(&ProceduralMaterial::OnTextureSettingsChanged);
    Orvex::Material::SetInstanceCopyFunction(kClassID, [](Orvex::Material& source) -> Orvex::Material* {
        return static_cast<ProceduralMaterial&>(source).Clone();
    });
}

Object* ProceduralMaterial::Produce(MemoryLabel label, ObjectCreationMode)
{
    return ORVEX_NEW(ProceduralMaterial, label)(label);
}

// Behaviour 1 neither waits for a request nor uses the cache, so a material that keeps it is
// queued when it is loaded.
ProceduralMaterial::ProceduralMaterial(MemoryLabel label) : Orvex::Material(label)
{
    m_LoadingBehavior = 1;
    if (SubstanceSystem* system = GetSubstanceSystem())
        m_LoadCounter = system->GetLoadCounter();
}

// Only the pointer is cleared; the linked record is given back in PrepareForDestroy.
ProceduralMaterial::~ProceduralMaterial()
{
    m_Linked = nullptr;
}

// The instance ID has to exist before PostLoad, which copies it into the record. A material made
// here has no textures yet, so PostLoad marks it failed and does not queue it; Clone replaces the
// flags afterwards.
ProceduralMaterial* ProceduralMaterial::Create(MemoryLabel label, int loadMode)
{
    ProceduralMaterial* material = ORVEX_NEW(ProceduralMaterial, label)(label);
    Object::AllocateInstanceID(material);
    material->InitializeDefaults();
    material->PostLoad(loadMode);
    return material;
}

// The members are the current values and the record is refreshed from them at each call, even
// though the method is const. Code that reads m_Data directly may see older flags, behaviour or
// name.
const ProceduralMaterialData& ProceduralMaterial::GetData() const
{
    m_Data.instanceID = ISubstanceMaterial::m_InstanceID;
    m_Data.flags = m_Flags;
    m_Data.loadingBehavior = m_LoadingBehavior;
    m_Data.name = NamedObject::GetName();
    return m_Data;
}

// Flags written through this reference last until the next GetData, which overwrites them from
// m_Flags.
ProceduralMaterialData& ProceduralMaterial::GetDataForWriting()
{
    GetData();
    return m_Data;
}

// The first match wins. The pointer leads into m_Data.inputs and is good until that vector is
// replaced, as ApplyData does.
SubstanceInput* ProceduralMaterial::FindInput(const std::string& name)
{
    for (SubstanceInput& input : m_Data.inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

void ProceduralMaterial::PostLoad(int mode)
{
    Orvex::Material::PostLoad(mode);
    ISubstanceMaterial::m_InstanceID = Object::GetInstanceID();
    m_Data.instanceID = ISubstanceMaterial::m_InstanceID;
    // Must come before ResolveAlphaSources, which searches the outputs filled in here, and before
    // the flag test below, since it may mark the material failed.
    InitOutputs();
    ResolveAlphaSources();
    SubstanceSystem* system = GetSubstanceSystem();
    if (!GeneratesOnDemand(m_LoadingBehavior) && !(m_Flags & kProceduralFailed) && system)
    {
        // Behaviour 3 in play mode is queued as well, but is not counted as an outstanding
        // request.
        if (!(IsPlaying() && m_LoadingBehavior == 3))
            m_OutstandingRequests.store(1);
        system->QueueSubstance(*this, 0);
    }
    if (system)
        system->AddAnimatedMaterial(*this);
}

// Rebuilds the parts of the record that depend on other objects, and runs again whenever the
// textures change. On a missing part it sets kProceduralFailed and returns early, which leaves the
// rest of the record as it was.
void ProceduralMaterial::InitOutputs()
{
    if (m_Textures.empty())
    {
        m_Flags |= kProceduralFailed;
        return;
    }
    // The package asset, loaded when needed; a material made in code may hold shared data given
    // to it without one.
    if (m_SubstancePackage.GetInstanceID() != 0)
    {
        // The conversion resolves the reference. If that yields nothing, the reference is cleared
        // and the record's package becomes null, so the check below decides the outcome.
        SubstanceArchive* package = m_SubstancePackage;
        if (package == nullptr)
            m_SubstancePackage = PPtr<SubstanceArchive>();
        m_Data.SetPackage(package != nullptr ? package->GetPackageData() : nullptr);
    }
    // Behaviour 3 is the exception that may go on without a package.
    if (m_Data.package == nullptr && m_LoadingBehavior != 3)
    {
        m_Flags |= kProceduralFailed;
        return;
    }
    // The n-th image input reads its texture through the n-th input image.
    size_t images = 0;
    // With inputs of types 0, 5 and 5, the second input uses image 0 and the third uses image 1.
    // SetInputValue counts in the same way and must stay in step.
    for (SubstanceInput& input : m_Data.inputs)
    {
        if (input.internalType != 5)
            continue;
        // An ID that no longer leads to a texture is reset to 0 rather than passed on.
        if (input.textureInstanceID != 0 &&
            CastObjectTo<Texture>(PPtr<Texture>::FromInstanceID(input.textureInstanceID)) == nullptr)
            input.textureInstanceID = 0;
        if (m_Data.inputImages.size() <= images)
            m_Data.inputImages.emplace_back();
        m_Data.inputImages[images++].textureInstanceID = input.textureInstanceID;
    }
    m_Data.outputs.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        if (texture == nullptr)
        {
            // One missing texture fails the whole material; the outputs after it are not
            // refreshed.
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Data.outputs[i] = ProceduralOutputDesc();
            m_Flags |= kProceduralFailed;
            return;
        }
        // A material loaded with its textures may come before them in the post-load order: the
        // texture's description is made whole (its format, its own instance ID) first.
        texture->UpdateFormat();
        m_Data.outputs[i] = texture->GetOutputDesc();
        m_Data.outputs[i].textureInstanceID = texture->GetInstanceID();
        // The first material to arrive keeps the texture. A clone that shares textures therefore
        // does not take them over from the original.
        if (texture->GetRuntimeMaterial() == nullptr)
            texture->SetRuntimeMaterial(this);
    }
}

// Turns an alpha source given as an output type into the declared UID of the first output with
// that type. A UID that is already set stays, and without a match it remains 0.
void ProceduralMaterial::ResolveAlphaSources()
{
    for (ProceduralOutputDesc& output : m_Data.outputs)
    {
        if (output.alphaSource == 0 || output.declaredAlphaSourceUid != 0)
            continue;
        for (const ProceduralOutputDesc& source : m_Data.outputs)
            if (source.outputType == output.alphaSource)
            {
                output.declaredAlphaSourceUid = source.declaredUid;
                break;
            }
    }
}

// The linked data goes first, while the instance ID needed to unregister is still available.
void ProceduralMaterial::PrepareForDestroy()
{
    Orvex::Material::PrepareForDestroy();
    ReleaseLinkedData();
    SubstanceSystem* system = GetSubstanceSystem();
    if (system && (m_Flags & kProceduralAnimated))
        system->RemoveAnimatedMaterial(GetInstanceID());
}

// Makes the next run apply each input again, whether its value changed or not. Needed when the
// linked record that had received them is gone or their cached results no longer count.
void ProceduralMaterial::MarkInputsForRegeneration()
{
    for (SubstanceInput& input : m_Data.inputs)
        input.flags |= kSubstanceInputMustApply;
    m_Flags |= kProceduralRegenerateAll;
}

// Safe to call with nothing linked: the inputs are then just marked again. Both pointers to the
// record are cleared, since either one left behind would point at something already given up.
void ProceduralMaterial::ReleaseLinkedData()
{
    if (m_Data.linked)
    {
        // Unregisters first, because the engine handle is read from the record that Release gives
        // up.
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->UnregisterMaterialFromHandle(m_Data.linked->engineHandle, GetInstanceID());
        m_Data.linked->Release();
        m_Data.linked = nullptr;
    }
    m_Linked = nullptr;
    MarkInputsForRegeneration();
}

// The copy starts by sharing the textures and package data of its source, and gets textures of its
// own at its first regeneration, through RequestRegeneration. The linked record is not handed
// over.
ProceduralMaterial* ProceduralMaterial::Clone()
{
    CheckNotFrozen("Clone");
    ProceduralMaterial* clone = Create(kMemBaseObject, 4);
    // What it draws with, as a plain material's copy has it.
    clone->SetShader(static_cast<Shader*>(GetShaderPPtr()));
    clone->CopySettingsFrom(*this);
    clone->GetSavedProperties() = GetSavedProperties();
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_Data.SetPackage(m_Data.package);
    clone->m_Data.prototypeName = m_Data.prototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_GenerateMipmaps = m_GenerateMipmaps;
    clone->m_Textures = m_Textures;
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    clone->m_Data.inputs = m_Data.inputs;
    clone->m_LoadingBehavior = m_LoadingBehavior;
    clone->m_Data.hash = m_Data.hash;
    // Drops the constant size and seed bit and sets both sharing bits, whatever the source had;
    // the other bits carry over. This also replaces the failed bit that Create left, so it has to
    // come before InitOutputs, which may set it again.
    clone->m_Flags =
        (m_Flags & ~(kProceduralConstSizeAndSeed | kProceduralTexturesShared | kProceduralSharePackageData)) |
        kProceduralTexturesShared | kProceduralSharePackageData;
    clone->InitOutputs();
    return clone;
}

// The shared bit is cleared first, so that later requests take the normal path and do not create
// textures again. In play mode behaviour 3 stops here and keeps the textures it has.
void ProceduralMaterial::MakeOwnTextures()
{
    m_Flags &= ~kProceduralTexturesShared;
    if (IsPlaying() && m_LoadingBehavior == 3)
        return;
    // Empty entries are left alone; InitOutputs below deals with them.
    for (PPtr<ProceduralTexture>& entry : m_Textures)
        if (ProceduralTexture* current = entry)
            entry = ProceduralTexture::CreateForOutput(*current, *this);
    MarkInputsForRegeneration();
    // Has to follow the replacement, so that the descriptions carry the instance IDs of the new
    // textures.
    InitOutputs();
    if (GeneratesOnDemand(m_LoadingBehavior))
        m_Flags |= kProceduralGenerateOnDemand;
    // The request is counted here only when QueueLink returns false.
    if (SubstanceSystem* system = GetSubstanceSystem())
        if (!system->QueueLink(*this))
            IncrementOutstandingRequests();
}

// A material that still shares its textures must not draw into them, so it gets its own first;
// MakeOwnTextures does the queueing in that case.
void ProceduralMaterial::RequestRegeneration()
{
    if (m_Flags & kProceduralTexturesShared)
    {
        MakeOwnTextures();
        return;
    }
    if (IsPlaying() && m_LoadingBehavior == 3)
        return;
    // Counted before it is queued, and taken back at once when there is no system to serve it.
    IncrementOutstandingRequests();
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueSubstance(*this, 0);
    else
        DecrementOutstandingRequests();
}

// The update rate is in milliseconds and the time in seconds. With a rate of 500 and a last update
// at 2.0, a time of 2.4 does nothing and 2.6 starts a new run. A time that went backwards also
// counts, so a restarted clock does not stall the animation. A rate of 0 or less turns it off.
void ProceduralMaterial::UpdateAnimatedTime(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    if (time < m_LastAnimationTime || time > m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f)
    {
        m_LastAnimationTime = time;
        SubstanceValue value;
        value.scalar[0] = time;
        SetInputValueByName("$time", value);
        RequestRegeneration();
    }
}

// An unknown name, or a material marked failed, is ignored without a message.
void ProceduralMaterial::SetInputValueByName(const std::string& name, const SubstanceValue& value)
{
    SubstanceInput* input = FindInput(name);
    if (input && !(m_Flags & kProceduralFailed))
        SetInputValue(*input, value);
}

// Brings the value into the form the input accepts, stores it if it differs and records what that
// invalidates. It does not start a run; the caller does that with RequestRegeneration. The input
// must be an element of m_Data.inputs, because its rank is found by address.
void ProceduralMaterial::SetInputValue(SubstanceInput& input, const SubstanceValue& given)
{
    SubstanceValue value = given;
    const int components = SubstanceInputComponentCount(input.internalType);
    const bool integer = IsIntegerSubstanceInput(input.internalType);
    if (input.propertyType == kSubstancePropertyEnum && !input.enumValues.empty())
    {
        const SInt32 chosen = SInt32(Truncated(value.scalar[0]));
        const bool known = std::any_of(input.enumValues.begin(), input.enumValues.end(),
                                       [&](const SubstanceEnumItem& item) { return item.value == chosen; });
        // A number that is not among the choices falls back to the first one in the list.
        if (!known)
            value.scalar[0] = float(input.enumValues.front().value);
    }
    else if (input.flags & kSubstanceInputClamp)
    {
        for (int c = 0; c < components; ++c)
        {
            float& component = value.scalar[c];
            if (integer)
            {
                // The limits are truncated too, so the result is whole. With limits 0 and 10, 2.5
                // becomes 3, and 12.6 becomes 13 and then 10. If the limits cross, the lower one
                // wins.
                const float low = Truncated(input.minimum);
                const float high = Truncated(input.maximum);
                const float k = Truncated(component + 0.5f);
                component = k < low ? low : std::max(low, std::min(high, k));
            }
            else
                component = std::max(input.minimum, std::min(input.maximum, component));
        }
    }
    else if (integer)
        for (int c = 0; c < components; ++c)
            value.scalar[c] = Truncated(value.scalar[c] + 0.5f);

    // Texture inputs are compared by instance ID, numeric ones by their bytes over the components
    // in use, so 0.0 and -0.0 count as different.
    bool changed = false;
    if (input.propertyType == kSubstancePropertyTexture)
    {
        changed = input.textureInstanceID != value.textureInstanceID;
        input.textureInstanceID = value.textureInstanceID;
    }
    else if (components > 0 && std::memcmp(input.value, value.scalar, sizeof(float) * size_t(components)) != 0)
    {
        std::memcpy(input.value, value.scalar, sizeof(float) * size_t(components));
        changed = true;
    }
    if (changed)
    {
        input.flags |= kSubstanceInputValueChanged;
        if (input.internalType == 5)
        {
            // The input image of the same rank reads the new texture.
            size_t rank = 0;
            // Counts the image inputs in front of this one, which gives the index InitOutputs
            // assigned to it.
            for (const SubstanceInput& other : m_Data.inputs)
            {
                if (&other == &input)
                    break;
                rank += other.internalType == 5;
            }
            // The images may not have been set up yet, in which case InitOutputs copies the ID
            // later.
            if (rank < m_Data.inputImages.size())
                m_Data.inputImages[rank].textureInstanceID = input.textureInstanceID;
        }
        if (UsesCache(m_LoadingBehavior))
        {
            // From here on ReadAll and WriteAll skip the folder, so inputs that cached results had
            // covered must be applied again.
            m_Flags |= kProceduralInputsChangedSinceCached;
            MarkInputsForRegeneration();
        }
    }
    // The link was made on the promise that size and seed stay constant. Setting either one ends
    // that, even to the same value, and calls for a new link; on-demand materials do not queue it
    // here.
    if ((m_Flags & kProceduralConstSizeAndSeed) && (input.name == "$outputsize" || input.name == "$randomseed"))
    {
        m_Flags &= ~kProceduralConstSizeAndSeed;
        // The linked record goes; the package's shared data stays for the new link.
        ReleaseLinkedData();
        if (!GeneratesOnDemand(m_LoadingBehavior))
            if (SubstanceSystem* system = GetSubstanceSystem())
                system->QueueLink(*this);
    }
}

// Copies the refreshed record and marks which outputs have a texture that resolves right now, so
// that the reader of the copy need not touch the objects. An ID that is not in m_Textures counts
// as absent.
void ProceduralMaterial::FillSnapshot(ProceduralMaterialData& snapshot)
{
    snapshot = GetData();
    for (ProceduralOutputDesc& output : snapshot.outputs)
    {
        bool resolves = false;
        for (const PPtr<ProceduralTexture>& texture : m_Textures)
            if (texture.GetInstanceID() == output.textureInstanceID)
                resolves = static_cast<ProceduralTexture*>(texture) != nullptr;
        output.present = resolves;
    }
}

void ProceduralMaterial::ApplyData(const ProceduralMaterialData& snapshot)
{
    // The material's own current values stay: they may have changed since the snapshot.
    std::vector<SubstanceInput> current = m_Data.inputs;
    m_Data = snapshot;
    // Pairs the inputs by position and keeps just the value and the texture ID; flags and the
    // other fields come from the snapshot.
    for (size_t i = 0; i < m_Data.inputs.size() && i < current.size(); ++i)
    {
        std::memcpy(m_Data.inputs[i].value, current[i].value, sizeof(current[i].value));
        m_Data.inputs[i].textureInstanceID = current[i].textureInstanceID;
    }
    // The members must follow the record, since the next GetData copies flags and behaviour the
    // other way.
    m_Flags = m_Data.flags;
    m_LoadingBehavior = m_Data.loadingBehavior;
    m_Linked = m_Data.linked;
    for (ProceduralOutputDesc& output : m_Data.outputs)
    {
        // The texture may have been destroyed since the snapshot was taken; its output is then
        // skipped.
        ProceduralTexture* texture = CastObjectTo<ProceduralTexture>(Object::IDToPointer(output.textureInstanceID));
        if (texture == nullptr)
            continue;
        texture->SetOutputDesc(output);
        // Has another meaning than in FillSnapshot: here it tells whether the texture holds data,
        // not whether it exists.
        output.present = texture->GetDataWidth() != 0;
    }
}

void ProceduralMaterial::FreeInputImages()
{
    for (SubstanceInputImage& image : m_Data.inputImages)
        image.FreePixels();
}

// Raises a managed exception and does not return for a frozen material, so callers run it before
// they change anything.
void ProceduralMaterial::CheckNotFrozen(const char* operation)
{
    if (m_Flags & kProceduralFrozen)
        RaiseInvalidOperation(
            "ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used anymore.",
            GetName(), operation);
}

// Handles a change of the global texture settings in up to two steps: drop releases texture data
// and reload brings it back, either by a fresh upload or by a new run.
void ProceduralMaterial::OnTextureSettingsChanged(bool drop, bool reload)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(kClassID, objects, true);
    if (objects.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    // Queued work has to finish before textures are dropped, since it may still deliver into them.
    if (system)
        system->WaitForAll();
    for (Object* object : objects)
    {
        ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(object);
        bool ok = reload;
        if (drop)
            for (PPtr<ProceduralTexture>& entry : material.m_Textures)
            {
                ProceduralTexture* texture = entry;
                if (texture == nullptr)
                    continue;
                const SInt32 state = texture->GetOutputDesc().state;
                // Textures in other states keep their data, and one of them is enough to leave the
                // whole material out of the reload.
                if (state == kProceduralOutputBaked || state == kProceduralOutputGenerated)
                    texture->DropData();
                else
                    ok = false;
            }
        material.m_Flags |= kProceduralTextureSettingsChanged;
        if (reload && ok)
        {
            // Behaviour 3 uploads the data it already has; the others generate it again with all
            // inputs applied.
            if (material.m_LoadingBehavior == 3)
            {
                for (PPtr<ProceduralTexture>& entry : material.m_Textures)
                    if (ProceduralTexture* texture = entry)
                        texture->ReuploadToGPU();
            }
            else
            {
                material.MarkInputsForRegeneration();
                material.RequestRegeneration();
            }
        }
    }
    // Waits for the runs requested above, so that they are finished when the caller goes on.
    if (system)
        system->WaitForAll();
}

// Yields null when the object is gone or is of another class.
ISubstanceMaterial* ProceduralAssetHost::FindMaterial(SInt32 instanceID, bool)
{
    return CastObjectTo<ProceduralMaterial>(Object::IDToPointer(instanceID));
}

ISubstanceTexture* ProceduralAssetHost::FindTexture(SInt32 instanceID, bool)
{
    return CastObjectTo<ProceduralTexture>(Object::IDToPointer(instanceID));
}

// Tells the failures apart: no such texture, pixels not in memory, and pixels that could not be
// copied into the image.
SubstanceImageCopy ProceduralAssetHost::CopyTextureToImage(SInt32 textureInstanceID, const RasterView& image)
{
    Texture* texture = CastObjectTo<Texture>(PPtr<Texture>::FromInstanceID(textureInstanceID));
    if (texture == nullptr)
        return SubstanceImageCopy::kNoTexture;
    bool inMemory = true;
    // Where the pixels live depends on the class: a plain texture needs a pixel store with data, a
    // procedural one needs baked data. Other classes are left to the copy itself to accept or
    // refuse.
    if (const Texture2D* plain = CastObjectTo<Texture2D>(texture))
        inMemory = plain->GetPixelStore() != nullptr && plain->GetPixelStore()->GetData() != nullptr;
    else if (const ProceduralTexture* procedural = CastObjectTo<ProceduralTexture>(texture))
        inMemory = !procedural->GetBakedData().empty();
    if (!inMemory)
        return SubstanceImageCopy::kNotInMemory;
    return texture->CopyPixelsToImage(image, kBlitBilinear, true, 0) ? SubstanceImageCopy::kCopied
                                                                     : SubstanceImageCopy::kUndecodable;
}

bool ProceduralAssetHost::IsWorldPlaying()
{
    return IsPlaying();
}

float ProceduralAssetHost::GetGameTime()
{
    const TimeManager* time = GetTimeManagerIfExists();
    // Without a time manager the game time is 0.
    return time ? float(time->GetCurTime()) : 0.0f;
}
