#pragma once
// Test support of sprites: sprites made in code (a quad or a strip of many vertices) and game
// objects with a sprite renderer, destroyed with the helper.
//
//   TestSprites sprites;
//   Sprite* sprite = sprites.NewQuad("Marker", Rectf(0, 0, 200, 100));
//   SpriteRenderer& renderer = sprites.AddRenderer("Marker", sprite);

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Sprite.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"

#include <vector>

class TestSprites
{
public:
    ~TestSprites()
    {
        for (Orvex::GameObject* gameObject : m_GameObjects)
            DestroyTestHierarchy(gameObject);
        for (SInt32 id : m_Objects)
        {
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        }
    }

    Sprite* NewSprite(const char* name)
    {
        Sprite* sprite =
            static_cast<Sprite*>(Object::Produce(ClassID(Sprite), 0, kMemBaseObject, kCreateObjectDefault));
        sprite->InitializeDefaults();
        sprite->SetName(name);
        m_Objects.push_back(sprite->GetInstanceID());
        return sprite;
    }

    // A sprite of the rectangle with a centred quad in pixels (two triangles).
    Sprite* NewQuad(const char* name, const Rectf& rect)
    {
        Sprite* sprite = NewSprite(name);
        sprite->SetRect(rect);
        SpriteRenderData& data = sprite->RenderDataRef();
        data.textureRect = rect;
        SharedSpriteRenderData& shared = *sprite->GetSharedRenderData();
        const float w = rect.width / 200.0F;
        const float h = rect.height / 200.0F;
        shared.vertices.push_back(SpriteVertex{{-w, -h, 0}, {0, 0}});
        shared.vertices.push_back(SpriteVertex{{w, -h, 0}, {1, 0}});
        shared.vertices.push_back(SpriteVertex{{w, h, 0}, {1, 1}});
        shared.vertices.push_back(SpriteVertex{{-w, h, 0}, {0, 1}});
        const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
        shared.indices.assign(indices, indices + 6);
        return sprite;
    }

    // A sprite of vertexCount vertices along x and one triangle per three of them.
    Sprite* NewStrip(const char* name, UInt32 vertexCount)
    {
        Sprite* sprite = NewSprite(name);
        SharedSpriteRenderData& shared = *sprite->GetSharedRenderData();
        shared.vertices.resize_uninitialized(vertexCount);
        for (UInt32 i = 0; i < vertexCount; ++i)
            shared.vertices[i] = SpriteVertex{{float(i), float(i % 3), 0}, {0, 0}};
        for (UInt32 i = 0; i + 2 < vertexCount; i += 3)
        {
            shared.indices.push_back(UInt16(i));
            shared.indices.push_back(UInt16(i + 1));
            shared.indices.push_back(UInt16(i + 2));
        }
        return sprite;
    }

    SpriteRenderer& AddRenderer(const char* name, Sprite* sprite)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name);
        m_GameObjects.push_back(gameObject);
        SpriteRenderer* renderer = AddTestComponent<SpriteRenderer>(*gameObject);
        renderer->SetSprite(sprite);
        return *renderer;
    }

    void Track(Object* object) { m_Objects.push_back(object->GetInstanceID()); }

private:
    std::vector<Orvex::GameObject*> m_GameObjects;
    std::vector<SInt32> m_Objects;
};
