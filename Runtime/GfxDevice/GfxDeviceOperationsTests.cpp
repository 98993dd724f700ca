// The operation list against the interface: each line's declaration is the method's, its
// arguments name its parameters in their order (a call forwarded with them compiles and lands),
// and its Sync column fits its signature. A line that disagrees fails the build here.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"

#include <gtest/gtest.h>

#include <string_view>
#include <tuple>
#include <type_traits>

namespace GfxDeviceOperationsTests
{
enum SyncColumn
{
    ASYNC,
    COPY,
    SYNC
};

// --- Parameters and arguments as written ----------------------------------------------------

constexpr bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The next entry of a parenthesised, comma-separated list, from `at` on; at ends past its comma.
constexpr std::string_view NextEntry(std::string_view list, size_t& at)
{
    const size_t begin = at;
    int depth = 0;
    while (at < list.size() && (depth > 0 || list[at] != ','))
    {
        if (list[at] == '(' || list[at] == '[' || list[at] == '<')
            ++depth;
        if (list[at] == ')' || list[at] == ']' || list[at] == '>')
            --depth;
        ++at;
    }
    const std::string_view entry = Trim(list.substr(begin, at - begin));
    ++at;
    return entry;
}

// A parameter's name: its last identifier, before an array's extent.
constexpr std::string_view ParameterName(std::string_view parameter)
{
    const size_t extent = parameter.find('[');
    if (extent != std::string_view::npos)
        parameter = Trim(parameter.substr(0, extent));
    size_t start = parameter.size();
    while (start > 0 && IsIdentifierChar(parameter[start - 1]))
        --start;
    return parameter.substr(start);
}

constexpr std::string_view Inner(std::string_view parenthesised)
{
    parenthesised = Trim(parenthesised);
    return Trim(parenthesised.substr(1, parenthesised.size() - 2));
}

constexpr bool ArgumentsNameParameters(std::string_view parameters, std::string_view arguments)
{
    parameters = Inner(parameters);
    arguments = Inner(arguments);
    size_t p = 0;
    size_t a = 0;
    while (p < parameters.size() || a < arguments.size())
    {
        if (p >= parameters.size() || a >= arguments.size())
            return false;
        if (ParameterName(NextEntry(parameters, p)) != NextEntry(arguments, a))
            return false;
    }
    return true;
}

static_assert(ArgumentsNameParameters("(const float matrix[16], int transformType)", "(matrix, transformType)"));
static_assert(ArgumentsNameParameters("()", "()"));
static_assert(!ArgumentsNameParameters("(int x, int y)", "(y, x)"));
static_assert(!ArgumentsNameParameters("(int x, int y)", "(x)"));

// --- What a signature asks of the Sync column -------------------------------------------------

template<typename Method>
struct Signature;
template<typename R, typename... A>
struct Signature<R (GfxDevice::*)(A...)>
{
    using Return = R;
    using Parameters = std::tuple<A...>;
};

template<typename T>
constexpr bool kWritesThrough = std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;
template<typename T>
constexpr bool kIsDataPointer = std::is_pointer_v<T> &&
                                (std::is_arithmetic_v<std::remove_cv_t<std::remove_pointer_t<T>>> ||
                                 std::is_void_v<std::remove_cv_t<std::remove_pointer_t<T>>>);
template<typename T>
constexpr bool kReadsCallerData = kIsDataPointer<T>&& std::is_const_v<std::remove_pointer_t<T>>;
template<typename T>
constexpr bool kWritesCallerData = kIsDataPointer<T> && !std::is_const_v<std::remove_pointer_t<T>>;

template<typename... A>
constexpr bool AnyWrite(std::tuple<A...>*)
{
    return ((kWritesThrough<A> || kWritesCallerData<A>) || ...);
}

template<typename... A>
constexpr bool AnyRead(std::tuple<A...>*)
{
    return (kReadsCallerData<A> || ...);
}

// A value or a write back needs the worker's answer; the caller's data needs copying.
template<typename Method>
constexpr bool SyncFits(SyncColumn sync)
{
    using S = Signature<Method>;
    typename S::Parameters* parameters = nullptr;
    if (!std::is_void_v<typename S::Return> || AnyWrite(parameters))
        return sync == SYNC;
    if (AnyRead(parameters))
        return sync != ASYNC;
    return true;
}

// --- Every line --------------------------------------------------------------------------------

#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command)                                    \
    static_assert(std::is_same_v<decltype(&GfxDevice::Name), Return(GfxDevice::*) Params>,                \
                  #Name " is declared as its line says");                                                 \
    static_assert(ArgumentsNameParameters(#Params, #Args), #Name "'s arguments name its parameters");     \
    static_assert(SyncFits<decltype(&GfxDevice::Name)>(Sync), #Name "'s Sync column fits its signature"); \
    struct Forward_##Name                                                                                 \
    {                                                                                                     \
        inline static GfxDevice* s_Device = nullptr;                                                      \
        static Return Call Params { return s_Device->Name Args; }                                         \
    };
#include "Runtime/GfxDevice/GfxDeviceOperations.def"

struct ListedOperation
{
    const char* name;
    SyncColumn sync;
    int command;
};
constexpr ListedOperation kListed[] = {
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command) {#Name, Sync, Command},
#include "Runtime/GfxDevice/GfxDeviceOperations.def"
};
static_assert(sizeof(kListed) / sizeof(kListed[0]) == kGfxDeviceOpCount, "one line per operation");

// Command ids are the fixed range 10001 to 10163 or the open range from 10201 on, each used once,
// and the open range is handed out in list order without gaps.
constexpr bool CommandIdsAreSound()
{
    int nextOpen = 10201;
    for (size_t i = 0; i < kGfxDeviceOpCount; ++i)
    {
        const int command = kListed[i].command;
        if (command >= 10201)
        {
            if (command != nextOpen)
                return false;
            ++nextOpen;
        }
        else if (command < 10001 || command > 10163)
            return false;
        for (size_t j = 0; j < i; ++j)
        {
            if (kListed[j].command == command)
                return false;
        }
    }
    return true;
}
static_assert(CommandIdsAreSound(), "every operation has its own command id");
} // namespace GfxDeviceOperationsTests

// What a replaying worker does: the call rebuilt from a line's arguments reaches the device.
TEST(GfxDeviceOperations, CallsForwardedWithTheListsArgumentsReachTheDevice)
{
    using namespace GfxDeviceOperationsTests;
    GfxDeviceNull device;
    Forward_SetViewport::s_Device = &device;
    Forward_GetViewport::s_Device = &device;
    Forward_SetGlobalDepthBias::s_Device = &device;
    Forward_SetViewport::Call(RectInt{1, 2, 30, 40});
    RectInt viewport{};
    Forward_GetViewport::Call(viewport);
    EXPECT_EQ(1, viewport.x);
    EXPECT_EQ(40, viewport.height);
    Forward_SetGlobalDepthBias::Call(0.5F, 2.0F);

    // The operations that answer or write back are the ones a client waits for.
    int waited = 0;
    for (const ListedOperation& operation : kListed)
        waited += operation.sync == SYNC ? 1 : 0;
    EXPECT_GT(waited, 0);
    EXPECT_EQ(std::string_view("InvalidateState"), kListed[kGfxDeviceOp_InvalidateState].name);
    EXPECT_EQ(std::string_view("CreateDynamicVBO"), kListed[kGfxDeviceOpCount - 1].name);
}
