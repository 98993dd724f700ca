/*
 * Puts a counting function in front of each filled slot of an entry-point table and restores the
 * table at the end. A counted call is recorded by slot, forwarded to the saved real function, and
 * then inspected for objects it created or deleted. The counting functions are plain GL function
 * pointers generated per slot, so they reach the counter and the real functions through s_Active
 * and s_Real. Both are shared by the whole process.
 */
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"

#include <type_traits>

namespace GLCallCounterDetail
{
GLCallCounter* s_Active = nullptr;
// Real functions by slot, filled by the constructor and not cleared by the destructor, so a
// counting entry copied out of the table still forwards after its counter is gone.
void* s_Real[kGLEntryPointCount] = {};

// Gives the object kind a slot creates, or -1 for other calls. It is constexpr because Follow
// chooses its branch from it at compile time.
constexpr int CreateKind(int slot)
{
    switch (slot)
    {
        case kGLSlot_glGenTextures: return GLCallCounter::kTexture;
        case kGLSlot_glGenFramebuffers: return GLCallCounter::kFramebuffer;
        case kGLSlot_glGenRenderbuffers: return GLCallCounter::kRenderbuffer;
        case kGLSlot_glGenBuffers: return GLCallCounter::kBuffer;
        case kGLSlot_glGenVertexArrays: return GLCallCounter::kVertexArray;
        case kGLSlot_glGenSamplers: return GLCallCounter::kSampler;
        case kGLSlot_glGenQueries: return GLCallCounter::kQuery;
        case kGLSlot_glGenTransformFeedbacks: return GLCallCounter::kTransformFeedback;
        default: return -1;
    }
}

constexpr int DeleteKind(int slot)
{
    switch (slot)
    {
        case kGLSlot_glDeleteTextures: return GLCallCounter::kTexture;
        case kGLSlot_glDeleteFramebuffers: return GLCallCounter::kFramebuffer;
        case kGLSlot_glDeleteRenderbuffers: return GLCallCounter::kRenderbuffer;
        case kGLSlot_glDeleteBuffers: return GLCallCounter::kBuffer;
        case kGLSlot_glDeleteVertexArrays: return GLCallCounter::kVertexArray;
        case kGLSlot_glDeleteSamplers: return GLCallCounter::kSampler;
        case kGLSlot_glDeleteQueries: return GLCallCounter::kQuery;
        case kGLSlot_glDeleteTransformFeedbacks: return GLCallCounter::kTransformFeedback;
        default: return -1;
    }
}

template<int Slot, typename Function>
struct Counting;

// Takes the function pointer type apart so that Call has exactly the signature of the slot it
// replaces. The primary template has no body, so a table field of another form does not compile.
template<int Slot, typename Return, typename... Arguments>
struct Counting<Slot, Return(GL_APIENTRYP)(Arguments...)>
{
    typedef Return(GL_APIENTRYP Function)(Arguments...);

    static Return GL_APIENTRY Call(Arguments... arguments)
    {
        GLCallCounter* counter = s_Active;
        if (counter != nullptr)
            counter->Record(Slot);
        Function real = reinterpret_cast<Function>(s_Real[Slot]);
        if constexpr (std::is_void_v<Return>)
        {
            // The real call comes before Follow because the glGen functions write the new names
            // during the call; reading the array earlier would record whatever it held before.
            real(arguments...);
            if (counter != nullptr)
                Follow(counter, arguments...);
        }
        else
        {
            Return result = real(arguments...);
            if (counter != nullptr)
                FollowResult(counter, result);
            return result;
        }
    }

    template<typename... A>
    static void Follow(GLCallCounter* counter, A... arguments)
    {
        // The branches must be if constexpr: arguments are passed on unchanged, and most GL
        // signatures would not fit ObjectsCreated. For glGenTextures(2, names) this becomes
        // ObjectsCreated(kTexture, 2, names).
        if constexpr (CreateKind(Slot) >= 0)
            counter->ObjectsCreated(GLCallCounter::ObjectKind(CreateKind(Slot)), arguments...);
        else if constexpr (DeleteKind(Slot) >= 0)
            counter->ObjectsDeleted(GLCallCounter::ObjectKind(DeleteKind(Slot)), arguments...);
        else if constexpr (Slot == kGLSlot_glDeleteShader || Slot == kGLSlot_glDeleteProgram)
        {
            // Shaders and programs are deleted one at a time by value, so the single argument is
            // wrapped in an array of one.
            const GLuint name[] = {arguments...};
            counter->ObjectsDeleted(Slot == kGLSlot_glDeleteShader ? GLCallCounter::kShader : GLCallCounter::kProgram,
                                    1, name);
        }
    }

    template<typename R>
    static void FollowResult(GLCallCounter* counter, R result)
    {
        if constexpr (Slot == kGLSlot_glCreateShader || Slot == kGLSlot_glCreateProgram)
        {
            const GLuint name[] = {result};
            counter->ObjectsCreated(Slot == kGLSlot_glCreateShader ? GLCallCounter::kShader : GLCallCounter::kProgram,
                                    1, name);
        }
    }
};

// Indexed by slot, so the order of the .def file has to agree with the slot numbers.
void* const kCountingEntries[kGLEntryPointCount] = {
#define GLES_ENTRY_POINT(Return, name, parameters, kind) \
    reinterpret_cast<void*>(&Counting<kGLSlot_##name, decltype(GLEntryPointsGLES::name)>::Call),
#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.def"
};
} // namespace GLCallCounterDetail

// The member initialiser copies the table into m_Saved before the loop replaces its entries.
GLCallCounter::GLCallCounter(GLEntryPointsGLES& table) : m_Table(table), m_Saved(table)
{
    using namespace GLCallCounterDetail;
    s_Active = this;
    for (int slot = 0; slot < kGLEntryPointCount; ++slot)
    {
        s_Real[slot] = GetGLEntryPoint(table, slot);
        // Empty slots stay empty: the layer must never call them.
        if (s_Real[slot] != nullptr)
            SetGLEntryPoint(table, slot, kCountingEntries[slot]);
    }
}

GLCallCounter::~GLCallCounter()
{
    // Puts back the whole table, so other changes made to it while counting are lost too.
    m_Table = m_Saved;
    if (GLCallCounterDetail::s_Active == this)
        GLCallCounterDetail::s_Active = nullptr;
}

GLCallCounter* GLCallCounter::Active()
{
    return GLCallCounterDetail::s_Active;
}

void* GLCallCounter::Real(int slot)
{
    return GLCallCounterDetail::s_Real[slot];
}

int GLCallCounter::Count(int slot) const
{
    int count = 0;
    for (int call : m_Calls)
        count += call == slot ? 1 : 0;
    return count;
}

std::vector<std::string> GLCallCounter::Names() const
{
    std::vector<std::string> names;
    names.reserve(m_Calls.size());
    for (int call : m_Calls)
        names.emplace_back(kGLEntryPointNames[call]);
    return names;
}

int GLCallCounter::LiveObjects(ObjectKind kind) const
{
    int count = 0;
    for (const auto& object : m_Live)
        count += object.first == kind ? 1 : 0;
    return count;
}

void GLCallCounter::ObjectsCreated(ObjectKind kind, int count, const GLuint* names)
{
    for (int i = 0; i < count; ++i)
    {
        // GL names are unique only within a kind, hence the pair as key. GL may also hand out a
        // deleted name again: creating texture 5, deleting it and creating 5 again leaves one live
        // object but a created count of 2.
        m_Live.insert({kind, names[i]});
        ++m_Created[kind];
    }
}

void GLCallCounter::ObjectsDeleted(ObjectKind kind, int count, const GLuint* names)
{
    // Erasing a pair that is not in the set does nothing, so name 0 and objects made before
    // counting began do not disturb the live count.
    for (int i = 0; i < count; ++i)
        m_Live.erase({kind, names[i]});
}
