// OrvexEngine.RectOffset's margins: the script side and the internal calls over its native record.

#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
// Script-side accessors that only forward to the internal call. The function-local static is set
// up on the first call and reused afterwards. For left, the pasted literals give
// "OrvexEngine.RectOffset::get_left()" for the getter and the same form with "(System.Int32)" for
// the setter.
#define ORVEX_RECT_OFFSET_ACCESSORS(field)                                                                             \
    std::int32_t RectOffset::get_##field()                                                                             \
    {                                                                                                                  \
        static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.RectOffset::get_" #field "()"); \
        return s_Call(this);                                                                                           \
    }                                                                                                                  \
    void RectOffset::set_##field(std::int32_t value)                                                                   \
    {                                                                                                                  \
        static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Call("OrvexEngine.RectOffset::set_" #field  \
                                                                                "(System.Int32)");                     \
        s_Call(this, value);                                                                                           \
    }
ORVEX_RECT_OFFSET_ACCESSORS(left)
ORVEX_RECT_OFFSET_ACCESSORS(right)
ORVEX_RECT_OFFSET_ACCESSORS(top)
ORVEX_RECT_OFFSET_ACCESSORS(bottom)
#undef ORVEX_RECT_OFFSET_ACCESSORS

std::int32_t RectOffset::get_horizontal()
{
    // The sum is left to the native side instead of adding get_left and get_right here, so the
    // record is looked up once and one call crosses over.
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.RectOffset::get_horizontal()");
    return s_Call(this);
}

std::int32_t RectOffset::get_vertical()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.RectOffset::get_vertical()");
    return s_Call(this);
}
} // namespace OrvexEngine

namespace
{
// Null until a resolver is installed. As long as it is null, an offset that has a source style
// reads its own record too.
OrvexEngine::RectOffsetViewResolver s_ViewResolver = nullptr;
}

// Replaces whatever resolver was set before; passing null switches the redirection off again.
void OrvexEngine::SetRectOffsetViewResolver(RectOffsetViewResolver resolver)
{
    s_ViewResolver = resolver;
}

namespace orvex_engine_rect_offset_bindings
{
// A view of a GUI style's offset reads its style's record; any other offset its own.
::RectOffset& Record(ScriptingObjectPtr self)
{
    OrvexEngine::RectOffset* offset = static_cast<OrvexEngine::RectOffset*>(self);
    // All three conditions are needed for a view. A null offset skips the resolver and falls
    // through to the lookup below, which thus handles every wrapper that is not a redirected view.
    if (offset != nullptr && offset->m_SourceStyle != nullptr && s_ViewResolver != nullptr)
        return s_ViewResolver(*offset);
    // The global RectOffset is the native record, while OrvexEngine::RectOffset is the script
    // class that owns it. An object whose record was never created raises a NullReferenceException
    // with the message "GetRef" at this point.
    return *ScriptingObjectGetNativeRecord<::RectOffset>(self);
}

// Record returns a reference, so the setter writes straight into the record it finds. For a view
// this changes the margin of the style itself, not a copy.
#define ORVEX_RECT_OFFSET_BINDINGS(field)                                    \
    std::int32_t RectOffset_get_##field(ScriptingObjectPtr self)             \
    {                                                                        \
        return Record(self).field;                                           \
    }                                                                        \
    void RectOffset_set_##field(ScriptingObjectPtr self, std::int32_t value) \
    {                                                                        \
        Record(self).field = value;                                          \
    }
ORVEX_RECT_OFFSET_BINDINGS(left)
ORVEX_RECT_OFFSET_BINDINGS(right)
ORVEX_RECT_OFFSET_BINDINGS(top)
ORVEX_RECT_OFFSET_BINDINGS(bottom)
#undef ORVEX_RECT_OFFSET_BINDINGS

// Plain 32-bit sums: they wrap as the script's int addition does.
std::int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    const ::RectOffset& record = Record(self);
    // Signed overflow is undefined in C++, so the addition is done unsigned: 2147483647 + 1 gives
    // 0x80000000, which converts back to -2147483648.
    return std::int32_t(std::uint32_t(record.left) + std::uint32_t(record.right));
}

std::int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    const ::RectOffset& record = Record(self);
    // Negative margins work the same way: -2 is 0xFFFFFFFE, and adding 9 wraps round to 7.
    return std::int32_t(std::uint32_t(record.top) + std::uint32_t(record.bottom));
}
} // namespace orvex_engine_rect_offset_bindings

void RegisterOrvexEngineRectOffsetBindings()
{
    using namespace orvex_engine_rect_offset_bindings;
    // The names carry no parameter list here, while the script-side calls above spell one out
    // after the same class and method.
    RegisterInternalCall("OrvexEngine.RectOffset::get_left", &RectOffset_get_left);
    RegisterInternalCall("OrvexEngine.RectOffset::set_left", &RectOffset_set_left);
    RegisterInternalCall("OrvexEngine.RectOffset::get_right", &RectOffset_get_right);
    RegisterInternalCall("OrvexEngine.RectOffset::set_right", &RectOffset_set_right);
    RegisterInternalCall("OrvexEngine.RectOffset::get_top", &RectOffset_get_top);
    RegisterInternalCall("OrvexEngine.RectOffset::set_top", &RectOffset_set_top);
    RegisterInternalCall("OrvexEngine.RectOffset::get_bottom", &RectOffset_get_bottom);
    RegisterInternalCall("OrvexEngine.RectOffset::set_bottom", &RectOffset_set_bottom);
    RegisterInternalCall("OrvexEngine.RectOffset::get_horizontal", &RectOffset_get_horizontal);
    RegisterInternalCall("OrvexEngine.RectOffset::get_vertical", &RectOffset_get_vertical);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineRectOffsetBindings);
