/*
 * Keeps a mesh reference in step with the MeshRenderer on the same game object. Loading and the
 * component-added message push the reference if it differs, while SetMesh hands it over
 * unconditionally.
 */
#include "Runtime/Renderers/MeshFilter.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Renderers/MeshRenderer.h"

ORVEX_IMPLEMENT_CLASS(MeshFilter, MeshFilter, &MeshFilter::InitializeClass, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(MeshFilter)

namespace MeshFilterDetail
{
// The game object's renderer of exactly the mesh-renderer class.
MeshRenderer* FindMeshRenderer(const MeshFilter& filter)
{
    Orvex::GameObject* gameObject = filter.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // The query matches the exact class, which is what makes the static_cast valid; a renderer of
    // another class is not found.
    return static_cast<MeshRenderer*>(gameObject->QueryComponentExact(ClassID(MeshRenderer)));
}
} // namespace MeshFilterDetail

MeshFilter::MeshFilter(MemoryLabel label) : Orvex::Component(label) {}

void MeshFilter::InitializeClass()
{
    // The message covers a MeshRenderer added after this filter, which would otherwise not receive
    // the mesh until the next push.
    RegisterMessageHandler(ClassID(MeshFilter), kOnDidAddComponent, &MeshFilter::OnDidAddComponentMessage,
                           kNoMessageParameter);
}

void MeshFilter::OnDidAddComponentMessage(Object* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->PushMeshToRenderer();
}

void MeshFilter::PostLoad(int mode)
{
    Super::PostLoad(mode);
    PushMeshToRenderer();
}

void MeshFilter::PushMeshToRenderer()
{
    MeshRenderer* renderer = MeshFilterDetail::FindMeshRenderer(*this);
    // Comparing first avoids setting the same mesh again whenever some unrelated component is
    // added.
    if (renderer != nullptr && renderer->GetMeshReference() != m_Mesh)
        renderer->SetMeshReference(m_Mesh);
}

void MeshFilter::SetMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    if (MeshRenderer* renderer = MeshFilterDetail::FindMeshRenderer(*this))
        renderer->SetMeshReference(m_Mesh);
}

Mesh* MeshFilter::GetOwnedMesh()
{
    Mesh* referenced = m_Mesh.Dereference();
    Mesh* owned = Mesh::GetInstantiatedMesh(referenced, *this);
    // A different result means a copy was made, so it is stored and handed to the renderer.
    if (owned != referenced)
        SetMesh(owned);
    return owned;
}
