#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace FastPropertyNameDetail
{
// Names are interned from the loading thread too.
std::mutex s_Mutex;
std::map<std::string, int>* s_IDs = nullptr;
std::vector<const std::string*>* s_Names = nullptr;

void EnsureTables()
{
    if (s_IDs == nullptr)
    {
        s_IDs = new std::map<std::string, int>();
        s_Names = new std::vector<const std::string*>();
    }
}

const ShaderPropertyNameService s_Service = {&FastPropertyName::AssignID, &FastPropertyName::NameOf};

void Initialize(void*)
{
    BuiltinShaderParams::Initialize();
    SetShaderPropertyNameService(&s_Service);
}

void Cleanup(void*)
{
    SetShaderPropertyNameService(nullptr);
    std::lock_guard<std::mutex> lock(s_Mutex);
    delete s_IDs;
    delete s_Names;
    s_IDs = nullptr;
    s_Names = nullptr;
    BuiltinShaderParams::Cleanup();
}

RuntimeInitializeAndCleanup s_Registration(&Initialize, &Cleanup, 0);
}

int FastPropertyName::AssignID(const char* name)
{
    using namespace FastPropertyNameDetail;
    if (name == nullptr)
        return -1;
    const int builtin = BuiltinShaderParams::FindBuiltinPropertyID(name);
    if (builtin != -1)
        return builtin;
    std::lock_guard<std::mutex> lock(s_Mutex);
    EnsureTables();
    auto inserted = s_IDs->emplace(name, static_cast<int>(s_Names->size()));
    if (inserted.second)
        s_Names->push_back(&inserted.first->first);
    return inserted.first->second;
}

const char* FastPropertyName::NameOf(int id)
{
    using namespace FastPropertyNameDetail;
    if (id == -1)
        return "<noninit>";
    const UInt32 kind = static_cast<UInt32>(id) & kBuiltinPropertyKindMask;
    const int index = static_cast<int>(static_cast<UInt32>(id) & kBuiltinPropertyIndexMask);
    const char* builtin = kind == kBuiltinPropertyVector    ? BuiltinShaderParams::VectorName(index)
                          : kind == kBuiltinPropertyMatrix  ? BuiltinShaderParams::MatrixName(index)
                          : kind == kBuiltinPropertyTexture ? BuiltinShaderParams::TextureName(index)
                                                            : nullptr;
    if (kind != 0)
        return builtin != nullptr ? builtin : "<unknown>";
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Names == nullptr || index >= static_cast<int>(s_Names->size()))
        return "<unknown>";
    return (*s_Names)[index]->c_str();
}
