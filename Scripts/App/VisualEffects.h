#pragma once
// Small rendering helpers of the application's markers.
//
// CameraFacingBillboard turns its object towards the main camera every frame, so that flat markers
// stay readable while the camera tilts: the object looks at its position plus the camera's
// rotation applied to billboardAxis, with the camera's up as up. An axis of (0, 0, 0) looks at the
// object's own position.
//   quad->AddComponent<CameraFacingBillboard>()->m_BillboardAxis = Vector3{0, 1, 0};

#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexApp
{
struct CameraFacingBillboard : OrvexEngine::MonoBehaviour
{
    OrvexEngine::Transform* m_CachedTransform;
    OrvexEngine::Vector3 m_BillboardAxis;

    void Ctor();
    void Awake();
    void Update();
};
} // namespace OrvexApp
