// The mixer's plain property accessors, made from their list (Internal/MixerAccessors.def).
#include "Platform/FMOD/Internal/MixerObjects.h"

namespace FMOD
{
// Each use in the list expands to one member function. The body never declares self, so the check
// macro chosen by Check has to come first and supply it; Class Foo with method bar passes it
// "Foo::bar". The value is stored unchanged, so a property that needs clamping or further work
// cannot use this form.
#define ORVEX_MIXER_SETTER(Class, Check, method, type, field) \
    FMOD_RESULT Class::method(type value)                     \
    {                                                         \
        FMOD_##Check##_CALL(#Class "::" #method);             \
        self->field = value;                                  \
        return FMOD_OK;                                       \
    }
// The null test comes before the write, so a null pointer yields FMOD_ERR_INVALID_PARAM and
// nothing is stored.
#define ORVEX_MIXER_GETTER(Class, Check, method, type, field) \
    FMOD_RESULT Class::method(type* value)                    \
    {                                                         \
        FMOD_##Check##_CALL(#Class "::" #method);             \
        if (!value)                                           \
            return FMOD_ERR_INVALID_PARAM;                    \
        *value = self->field;                                 \
        return FMOD_OK;                                       \
    }
// Takes only a class, and reaches the object through Impl(this) because no check macro runs here
// to provide self.
#define ORVEX_MIXER_SYSTEM_OBJECT(Class)                \
    FMOD_RESULT Class::getSystemObject(System** system) \
    {                                                   \
        if (!system)                                    \
            return FMOD_ERR_INVALID_PARAM;              \
        *system = Impl(this)->system;                   \
        return FMOD_OK;                                 \
    }
#include "Platform/FMOD/Internal/MixerAccessors.def"
#undef ORVEX_MIXER_SETTER
#undef ORVEX_MIXER_GETTER
#undef ORVEX_MIXER_SYSTEM_OBJECT
} // namespace FMOD
