#include "Runtime/Platform/iPhone/Shell/UserAuthorizationDialog.h"

#include "Runtime/Objects/GameObject/GameObjectUtility.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"

#include <gtest/gtest.h>

namespace UserAuthorizationDialogTests
{
typedef PlayerFrameTest UserAuthorizationDialogTest;

TEST_F(UserAuthorizationDialogTest, WithoutAPendingRequestThereIsNoDialog)
{
    UserAuthorizationDialogState state{};
    for (int call = 0; call < 2; ++call)
    {
        EXPECT_EQ(nullptr, GetUserAuthorizationDialog(state));
        EXPECT_EQ(0, state.dialog.GetInstanceID());
    }
    // The system's own state never asks for one.
    EXPECT_EQ(nullptr, GetUserAuthorizationDialog(*GetUserAuthorizationDialogState()));

    // A dialog left from a request that is no longer pending goes at the next call.
    Orvex::GameObject* left = CreateGameObjectWithHideFlags("", true, 1, {"Transform"});
    const SInt32 leftID = left->GetInstanceID();
    state.dialog = left;
    EXPECT_EQ(nullptr, GetUserAuthorizationDialog(state));
    EXPECT_EQ(nullptr, Object::IDToPointer(leftID));
}
} // namespace UserAuthorizationDialogTests
