/*
 * Finds shaders by name, through the ScriptMapper manager or in a caller's list, and translates
 * old shader names to their present ones. NameToObjectMap keeps the shader-to-name map as its
 * source and derives a name index from it for Find. LookupShaderByName tries the given name and
 * then its alias. FindShaderForDependency builds on both, and also parses what it finds while
 * keeping the current shader name as it was on entry.
 */
#include "Runtime/ShaderAssets/ScriptMapper.h"

#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/ShaderMessages.h"

#include <cstring>
#include <string>

ORVEX_IMPLEMENT_CLASS(ScriptMapper, ScriptMapper, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(ScriptMapper)

namespace ScriptMapperDetail
{
// A mask whose bits must all be set: flags of 63 pass the test in Find, while 60 fails because the
// lowest bit is missing.
const UInt32 kFullyHidden = 61;

// One renaming. The table's declared size must equal its number of rows: a row too few would leave
// null names at the end, which the strcmp in FindShaderNameAlias cannot take.
struct Alias
{
    const char* oldName;
    const char* newName;
};

// clang-format off
const Alias kAliases[78] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
// clang-format on
} // namespace ScriptMapperDetail

// Several shaders may carry one name. A later match replaces an earlier one unless it is fully
// hidden, so a hidden shader is returned only when no visible one exists. Matches in the order
// hidden A, visible B, visible C, hidden D give C; if all are hidden, the first live one wins.
Shader* NameToObjectMap::Find(const char* name) const
{
    Shader* result = nullptr;
    // A null name is looked up as the empty name.
    auto range = m_NameIndex.equal_range(CoreString(name != nullptr ? name : ""));
    for (auto it = range.first; it != range.second; ++it)
    {
        // The index can hold references whose shader no longer resolves; they are passed over and
        // do not hide a live shader of the same name.
        Shader* shader = it->second.Dereference();
        if (shader == nullptr)
            continue;
        if (result != nullptr &&
            (shader->GetHideFlags() & ScriptMapperDetail::kFullyHidden) == ScriptMapperDetail::kFullyHidden)
            continue;
        result = shader;
    }
    return result;
}

// The index is derived data, so any change to m_ObjectToName has to be followed by this call
// before Find can see it.
void NameToObjectMap::RebuildNameIndex()
{
    m_NameIndex.clear();
    for (const auto& entry : m_ObjectToName)
        m_NameIndex.emplace(entry.second, entry.first);
}

void NameToObjectMap::Add(const PPtr<Shader>& shader, const CoreString& name)
{
    // Adding a shader that is already present replaces its name, and the full rebuild then drops
    // the index entry for the old one. Each call costs time in proportion to the whole map, which
    // adds up when many shaders are added one by one.
    m_ObjectToName[shader] = name;
    RebuildNameIndex();
}

ScriptMapper::ScriptMapper(MemoryLabel label) : GlobalGameManager(label), m_PreloadShaders(false) {}

Shader* ScriptMapper::LookupShaderByName(const char* name) const
{
    // The name as given goes first, so a shader that really bears an old name wins over the one
    // its alias points to.
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    // One translation is enough, because no new name in the table is itself listed as an old name.
    const char* alias = FindShaderNameAlias(name);
    return alias != nullptr ? m_Shaders.Find(alias) : nullptr;
}

ScriptMapper* GetScriptMapperPointer()
{
    return static_cast<ScriptMapper*>(GetManagerFromTable(ScriptMapper::kManagerTableSlot));
}

// Requires the manager to be in its table, since the pointer is dereferenced untested. Code that
// may run without it should take GetScriptMapperPointer and check for null, as
// FindShaderForDependency does.
ScriptMapper& GetScriptMapper()
{
    return *GetScriptMapperPointer();
}

// Scans the table for an exact, case-sensitive match. Leading spaces count: " Glossy" has an
// alias, "Glossy" has none. The result points to a string literal, so it stays valid and must not
// be freed.
const char* FindShaderNameAlias(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ScriptMapperDetail::Alias& alias : ScriptMapperDetail::kAliases)
    {
        if (std::strcmp(alias.oldName, name) == 0)
            return alias.newName;
    }
    return nullptr;
}

// Mode 1 searches only the given list and leaves it unchanged. Every other mode asks the
// ScriptMapper, and mode 0 also appends the result to the list if it is not there yet. Null comes
// back when nothing matches or, outside mode 1, when there is no manager.
Shader* FindShaderForDependency(const char* name, dynamic_array<PPtr<Shader>>& shaders, int mode)
{
    // Parsing another shader below makes it the current one.
    const std::string saved = GetCurrentShaderName();
    // Parses a shader and puts the current name back, so that messages for the shader being worked
    // on are not credited to the dependency. The name is held in a std::string because parsing may
    // replace what the getter returned.
    auto ensureParsed = [](Shader& shader) {
        const std::string current = GetCurrentShaderName();
        shader.EnsureParsed();
        SetCurrentShaderName(current.c_str());
    };
    Shader* result = nullptr;
    if (mode == 1)
    {
        const char* alias = FindShaderNameAlias(name);
        for (const PPtr<Shader>& reference : shaders)
        {
            Shader* shader = reference.Dereference();
            if (shader == nullptr)
                continue;
            // The parsed name can be compared only once the shader has been parsed, so the search
            // parses list entries up to the match.
            ensureParsed(*shader);
            // The first entry that fits either name wins. A shader bearing the new name that
            // stands earlier in the list is thus chosen over a later one bearing the exact name,
            // unlike in LookupShaderByName.
            if (shader->GetParsedName() == name || (alias != nullptr && shader->GetParsedName() == alias))
            {
                result = shader;
                break;
            }
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapperPointer())
        result = mapper->LookupShaderByName(name);
    // Restored before the early return, so a failed search also leaves the current name untouched.
    SetCurrentShaderName(saved.c_str());
    if (result == nullptr)
        return nullptr;
    ensureParsed(*result);
    if (mode == 0)
    {
        // The list holds references, so the comparison is by reference rather than by name;
        // repeated requests for one dependency add it once.
        const PPtr<Shader> reference(result);
        bool listed = false;
        for (const PPtr<Shader>& entry : shaders)
            listed = listed || entry == reference;
        if (!listed)
            shaders.push_back(reference);
    }
    return result;
}
