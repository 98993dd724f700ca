/*
 * Publishes fake modules into the real slots and checks what the getters answer before, during and
 * after. A fake fills its slot on construction and clears it on destruction, so scope decides when
 * a module is present. The slots are process-wide, so every test relies on finding them null and
 * leaves them null.
 */
#include "Runtime/Core/Modules/IAnimation.h"
#include "Runtime/Core/Modules/IAnimationStateNetworkProvider.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/IEnlighten.h"
#include "Runtime/Core/Modules/IIMGUI.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/IPhysics2D.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ITextRendering.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace ModuleInterfacesTestsDetail
{
// A module of interface I: publishes itself while it lives, as a module's initialise and clean-up
// steps do.
template<typename I, I* (*Get)(), void (*Set)(I*)>
struct FakeModule : I
{
    FakeModule() { Set(this); }
    // Clears the slot without checking who filled it: with two live fakes of one interface,
    // destroying either would leave the slot null.
    ~FakeModule() override { Set(nullptr); }
};

template<typename I, I* (*Get)(), void (*Set)(I*)>
void ExpectPublishAndWithdraw(const char* name)
{
    // FakeModule overrides nothing but the destructor, so an interface that gains another pure
    // virtual operation stops this file from compiling.
    static_assert(std::is_abstract_v<I> && std::has_virtual_destructor_v<I>);
    // Names the interface in failure messages, since all instantiations report the same lines.
    SCOPED_TRACE(name);
    EXPECT_EQ(nullptr, Get()); // before the module's initialise step: absent
    {
        FakeModule<I, Get, Set> module;
        EXPECT_EQ(static_cast<I*>(&module), Get());
    }
    EXPECT_EQ(nullptr, Get()); // after its clean-up step: absent again
}
} // namespace ModuleInterfacesTestsDetail

TEST(ModuleInterfaces, SlotsAreNullUntilAModulePublishesAndAfterItWithdraws)
{
    using ModuleInterfacesTestsDetail::ExpectPublishAndWithdraw;
    ExpectPublishAndWithdraw<IPhysics, &GetIPhysics, &SetIPhysics>("IPhysics");
    ExpectPublishAndWithdraw<IPhysics2D, &GetIPhysics2D, &SetIPhysics2D>("IPhysics2D");
    ExpectPublishAndWithdraw<IRaycast, &GetIRaycast, &SetIRaycast>("IRaycast");
    ExpectPublishAndWithdraw<IAudio, &GetIAudio, &SetIAudio>("IAudio");
    ExpectPublishAndWithdraw<IAnimation, &GetIAnimation, &SetIAnimation>("IAnimation");
    ExpectPublishAndWithdraw<IAnimationStateNetworkProvider, &GetIAnimationStateNetworkProvider,
                             &SetIAnimationStateNetworkProvider>("IAnimationStateNetworkProvider");
    ExpectPublishAndWithdraw<TextRendering::ITextRendering, &GetITextRendering, &SetITextRendering>("ITextRendering");
    ExpectPublishAndWithdraw<IIMGUI, &GetIIMGUI, &SetIIMGUI>("IIMGUI");
    ExpectPublishAndWithdraw<IEnlighten, &GetIEnlighten, &SetIEnlighten>("IEnlighten");
}

TEST(ModuleInterfaces, SlotsAreIndependent)
{
    // With only the audio slot filled, storage shared between slots would show up as a non-null
    // physics or animation getter.
    ModuleInterfacesTestsDetail::FakeModule<IAudio, &GetIAudio, &SetIAudio> audio;
    EXPECT_EQ(nullptr, GetIPhysics());
    EXPECT_EQ(nullptr, GetIAnimation());
    EXPECT_NE(nullptr, GetIAudio());
}

TEST(ModuleInterfaces, AbsentSlotsAreAlwaysNullAndNoDeviceChangesThePauseState)
{
    EXPECT_EQ(nullptr, GetAbsentModuleInterfaceA());
    EXPECT_EQ(nullptr, GetAbsentModuleInterfaceB());
    EXPECT_EQ(nullptr, GetAbsentModuleInterfaceC());
    EXPECT_EQ(nullptr, GetAbsentModuleInterfaceD());
    EXPECT_EQ(nullptr, GetAbsentModuleInterfaceE());
    EXPECT_EQ(nullptr, GetAbsentModuleInterfaceF());
    // 2 and -1 would both come back as 1 if the state passed through a bool on the way.
    for (int state : {0, 1, 2, -1})
        EXPECT_EQ(state, ResolvePauseWithVRDevice(state));
}
