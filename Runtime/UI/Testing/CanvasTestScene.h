#pragma once
// A UI hierarchy for tests: game objects with rect transforms, made inactive, filled, then activated
// through their root; canvases, renderers and quad meshes on them; everything destroyed with the
// scene.
//
//   CanvasTestScene scene;
//   Orvex::GameObject* root = scene.Add("Canvas", nullptr);
//   UI::Canvas* canvas = scene.AddComponent<UI::Canvas>(*root);
//   UI::CanvasRenderer* image = scene.AddComponent<UI::CanvasRenderer>(*scene.Add("Image", root));
//   image->SetMesh(scene.Quads(1));
//   root->Activate();

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <vector>

class CanvasTestScene
{
public:
    CanvasTestScene() = default;
    CanvasTestScene(const CanvasTestScene&) = delete;
    CanvasTestScene& operator=(const CanvasTestScene&) = delete;
    ~CanvasTestScene()
    {
        // Deactivated first, as destroying a scene does: canvases leave the canvas manager's list
        // instead of staying in it for the next test's canvases to meet.
        for (size_t i = m_Roots.size(); i-- > 0;)
        {
            if (m_Roots[i]->IsActiveInHierarchy())
                m_Roots[i]->Deactivate(kDeactivateNormal);
        }
        for (size_t i = m_Roots.size(); i-- > 0;)
            DestroyTestHierarchy(m_Roots[i]);
        for (Object* object : m_Assets)
            DestroySingleObject(object);
    }

    // A root stays inactive until activated; a child is active itself at once.
    Orvex::GameObject* Add(const char* name, Orvex::GameObject* parent)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name, false, false);
        Transform* transform =
            static_cast<Transform*>(Object::Produce(ClassID(RectTransform), 0, kMemBaseObject, kCreateObjectDefault));
        transform->InitializeDefaults();
        gameObject->AddComponentInternal(*transform);
        if (parent != nullptr)
        {
            gameObject->QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLinksOnly);
            gameObject->Activate();
        }
        else
        {
            m_Roots.push_back(gameObject);
        }
        return gameObject;
    }

    template<typename T>
    T* AddComponent(Orvex::GameObject& gameObject)
    {
        T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        component->InitializeDefaults();
        gameObject.AddComponentInternal(*component);
        return component;
    }

    // An object the scene destroys at its end.
    template<typename T>
    T* Keep(T* object)
    {
        m_Assets.push_back(object);
        return object;
    }

    // A mesh of quads in the XY plane, one sub-mesh each: quad i spans x in [20 i, 20 i + size] and
    // y in [0, size].
    Mesh* Quads(UInt32 subMeshes, float size = 10.0F)
    {
        Mesh* mesh = Keep(static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault)));
        std::vector<Vector3f> positions;
        for (UInt32 i = 0; i < subMeshes; ++i)
        {
            const float x = 20.0F * float(i);
            for (Vector3f corner :
                 {Vector3f(x, 0, 0), Vector3f(x + size, 0, 0), Vector3f(x + size, size, 0), Vector3f(x, size, 0)})
                positions.push_back(corner);
        }
        mesh->SetVertices(positions.data(), UInt32(positions.size()));
        mesh->ResizeSubMeshes(subMeshes, false);
        for (UInt32 i = 0; i < subMeshes; ++i)
        {
            const UInt32 b = 4 * i;
            const UInt32 indices[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            mesh->SetTriangles(indices, 6, i);
        }
        mesh->RecalculateBounds();
        return mesh;
    }

private:
    std::vector<Orvex::GameObject*> m_Roots;
    std::vector<Object*> m_Assets;
};
