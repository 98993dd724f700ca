/*
 * Creates, keeps or removes the one dialog object held in the caller's state, as the number of
 * pending requests demands.
 */
#include "Runtime/Platform/iPhone/Shell/UserAuthorizationDialog.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/GameObjectUtility.h"
#include "Runtime/PlayerServices/GameObjectServices.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"

MonoBehaviour* GetUserAuthorizationDialog(UserAuthorizationDialogState& state)
{
    Orvex::GameObject* dialog = state.dialog;
    if (state.wanted == 0)
    {
        if (dialog != nullptr)
            DestroyObjectChecked(dialog);
        // Cleared even if the object was already gone, so the state keeps no reference to a
        // destroyed dialog.
        state.dialog = nullptr;
        return nullptr;
    }
    if (dialog == nullptr)
    {
        // Hidden from the hierarchy.
        dialog = CreateGameObjectWithHideFlags("", true, 1, {"Transform", "UserAuthorizationDialog"});
        state.dialog = dialog;
    }
    if (dialog == nullptr)
        return nullptr;
    // A missing component stays null through the cast.
    return static_cast<MonoBehaviour*>(dialog->QueryComponentExact(ClassID(MonoBehaviour)));
}
