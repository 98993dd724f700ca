#pragma once
// Motion: the base of everything an animator can play (abstract; the animation clip is its one
// kind here). It keeps the objects that follow it (animators, playables) in a two-way link list and
// tells them when it changes ("OnDidModifyMotion") or goes ("OnDidDeleteMotion").

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/Messages/MutualLinkList.h"

struct MessageDescriptor;

class Motion : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Motion, NamedObject)

public:
    explicit Motion(MemoryLabel label);

    // Unlinks every user.
    void PrepareForDestroy() override;

    virtual float GetAverageDuration() = 0;
    virtual float GetAverageAngularSpeed() = 0;
    virtual Vector3f GetAverageSpeed() = 0;
    virtual float GetApparentSpeed() = 0;
    virtual bool IsHumanMotion() = 0;
    virtual bool IsLooping() = 0;
    virtual bool IsLegacy() = 0;
    // Links the user's list and this motion both ways.
    virtual void AddUser(MutualLinkList& userLinks);

    // Sends the message to every user, from the last to the first; users may unlink while they
    // handle it.
    void NotifyUsers(const MessageDescriptor& message);
    int GetUserCount() const { return m_Users.Count(); }

protected:
    MutualLinkList m_Users;
};
