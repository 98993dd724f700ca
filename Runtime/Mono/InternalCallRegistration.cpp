#include "Runtime/Mono/InternalCallRegistration.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace internal_call_registration_detail
{
// Filled by static initialisers, so no allocation and no constructor: the array is zero before
// any of them runs. One entry per script face.
constexpr std::size_t kMaximumRegistrations = 64;
InternalCallRegistration s_Registrations[kMaximumRegistrations];
std::size_t s_Count;
} // namespace internal_call_registration_detail

bool AddInternalCallRegistration(InternalCallRegistration registration)
{
    using namespace internal_call_registration_detail;
    // Before main the log may not stand yet: a programming fault, told plainly.
    if (s_Count == kMaximumRegistrations)
    {
        std::fputs("More script faces register internal calls than AddInternalCallRegistration holds.\n", stderr);
        std::abort();
    }
    s_Registrations[s_Count++] = registration;
    return true;
}

void RegisterAllInternalCalls()
{
    using namespace internal_call_registration_detail;
    for (std::size_t i = 0; i < s_Count; ++i)
        s_Registrations[i]();
}
