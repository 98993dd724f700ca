#include "Scripts/App/VisualEffects.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/Map/EngineCalls.h"

KESTRO_CLASS(OrvexApp::CameraFacingBillboard, OrvexEngine::MonoBehaviour, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "CameraFacingBillboard")
{
    using OrvexApp::CameraFacingBillboard;
    c.Field("cachedTransform", &CameraFacingBillboard::m_CachedTransform,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("billboardAxis", &CameraFacingBillboard::m_BillboardAxis);
    c.Constructor<&CameraFacingBillboard::Ctor>();
    c.Method<&CameraFacingBillboard::Awake>("Awake");
    c.Method<&CameraFacingBillboard::Update>("Update");
}

namespace OrvexApp
{
void CameraFacingBillboard::Ctor()
{
    m_BillboardAxis = OrvexEngine::Vector3{0.0F, 0.0F, -1.0F};
}

void CameraFacingBillboard::Awake()
{
    m_CachedTransform = get_transform();
}

void CameraFacingBillboard::Update()
{
    OrvexEngine::Camera* camera = OrvexSlippyMap::EngineCalls::MainCamera();
    if (!OrvexEngine::Object::op_Implicit(camera))
        return;
    if (m_CachedTransform == nullptr)
        m_CachedTransform = get_transform();
    const OrvexEngine::Quaternion rotation = camera->get_transform()->get_rotation();
    const OrvexEngine::Vector3 position = m_CachedTransform->get_position();
    m_CachedTransform->LookAt(position + rotation * m_BillboardAxis, rotation * OrvexEngine::Vector3::get_up());
}
} // namespace OrvexApp
