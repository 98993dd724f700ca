#pragma once
// MeshFilter (class 33): holds the mesh a game object draws and hands it to the game object's
// MeshRenderer: when it loads, when any component is added to the game object, and when its mesh
// is set.
//
//   filter->SetMesh(quad);   // the MeshRenderer beside it now draws the quad

#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/GameObject/Component.h"

class Mesh;

class MeshFilter : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshFilter, Orvex::Component)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit MeshFilter(MemoryLabel label);

    void PostLoad(int mode) override;

    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }
    // Stores the mesh and hands it to the game object's MeshRenderer, if any.
    void SetMesh(PPtr<Mesh> mesh);
    // The mesh this filter owns: a copy made on first request unless the mesh already is one.
    Mesh* GetOwnedMesh();
    // Hands the mesh to the game object's MeshRenderer when that one holds another.
    void PushMeshToRenderer();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();

private:
    static void OnDidAddComponentMessage(Object* receiver, int messageID, MessageData& data);

    PPtr<Mesh> m_Mesh;
};

template<typename TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 2048);
}
