#include "Scripts/Engine/Animation/Animation.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace AnimatorFaceTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

class AnimatorFace : public PlayerFrameTest
{
protected:
    static std::string Raised(const std::function<void()>& call)
    {
        Kestro::Exception* raised = Kestro::CatchExceptions(call);
        if (raised == nullptr)
            return "";
        return std::string(ScriptingClassGetName(raised->GetClass())) + ": " + raised->GetMessageUTF8();
    }
};

TEST_F(AnimatorFace, TriggersOfAnAnimatorWithoutControllerChangeNothingAndReportNothing)
{
    Orvex::GameObject* dancer = Make("Dancer");
    CoreString error;
    ::Animator* native = static_cast<::Animator*>(AddComponent(*dancer, ClassID(Animator), nullptr, &error));
    ASSERT_NE(nullptr, native);
    OrvexEngine::Animator* animator = static_cast<OrvexEngine::Animator*>(GetScriptingWrapper(native));
    ASSERT_NE(nullptr, animator);
    LogCapture log;
    animator->SetTrigger(Kestro::String::New("Jump"));
    animator->ResetTrigger(Kestro::String::New("Jump"));
    animator->SetTrigger(nullptr);
    EXPECT_EQ(nullptr, animator->get_runtimeAnimatorController());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(kAnimatorParameterNoControllerPlayable,
              native->SetTrigger(OrvexEngine::Animator::StringToHash(Kestro::String::New("Jump"))));

    // A destroyed animator is a dead wrapper.
    DestroyObjectChecked(native);
    EXPECT_EQ("NullReferenceException: ", Raised([&] { animator->SetTrigger(Kestro::String::New("Jump")); }));
    EXPECT_EQ("NullReferenceException: ", Raised([&] { animator->get_runtimeAnimatorController(); }));
}

TEST(AnimatorParameterErrors, EachRefusalHasItsTextAndTheOthersNone)
{
    struct Case
    {
        int status;
        const char* text;
    } cases[] = {{kAnimatorParameterDrivenByCurve, "Parameter 'Speed' is controlled by a curve."},
                 {kAnimatorParameterMissing, "Parameter 'Speed' does not exist."},
                 {kAnimatorParameterWrongType, "Parameter type 'Speed' does not match."},
                 {kAnimatorParameterNoController, ""},
                 {kAnimatorParameterNoControllerPlayable, ""},
                 {kAnimatorParameterDone, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(c.text, ::Animator::ComposeParameterError(c.status, "Speed")) << c.status;
}
} // namespace AnimatorFaceTests
