#pragma once
// AudioBehaviour, the abstract base of the audio components, and AudioListener, the ear of the
// scene. While enabled and active a listener is in the audio manager's listener list (the one
// enabled last is the active one), pushes its world position, velocity and orientation to the
// mixer's 3D listener every frame (every fixed step when it moves with a rigid body), and routes
// the built-in and script filters of its game object into the FX_IgnoreVol group, in component
// order, so that they process everything routed through the effect groups.
//
// Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)

    explicit AudioBehaviour(MemoryLabel label) : Behaviour(label) {}
};

class AudioListener : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)

    enum VelocityUpdateMode
    {
        kVelocityUnknown = 0,
        kVelocityFixedStep = 1,
        kVelocityEveryFrame = 2,
    };

    explicit AudioListener(MemoryLabel label);
    ~AudioListener() override;

    static void InitializeClass();

    void Update() override;
    void FixedUpdate() override;
    // The attributes pushed to the mixer now.
    void DoUpdate();
    // Every script filter of the game object into the FX_IgnoreVol group's chain, in component
    // order.
    void ApplyFilters();

    const Vector3f& GetLastVelocity() const { return m_LastVelocity; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    Vector3f m_LastPosition;
    Vector3f m_LastVelocity;
    int m_VelocityUpdateMode = kVelocityUnknown;
    Matrix4x4f m_WorldToLocal;
};
