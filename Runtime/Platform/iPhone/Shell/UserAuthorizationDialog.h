#pragma once
// The user-authorization dialog: while an authorization request is pending, a hidden game object
// with the "UserAuthorizationDialog" component exists, and the immediate-mode GUI gives it every
// event. The state's wanted value counts the pending requests; nothing in this system requests an
// authorization, so it stays 0 and the dialog never exists.

class MonoBehaviour;
struct UserAuthorizationDialogState;

// With no request pending: destroys a dialog object that is left and answers null. Otherwise makes
// the dialog object when it is missing (an empty name, the components "Transform" and
// "UserAuthorizationDialog", hidden from the hierarchy) and answers its script component, or null.
MonoBehaviour* GetUserAuthorizationDialog(UserAuthorizationDialogState& state);
