#pragma once
// Test support for transforms: game objects whose component hears the transform messages, and a
// record of what each heard, as "<game object> <message>[ 0x<mask>]".
//   TransformMessageRecorder messages;                 // installs the handlers for its lifetime
//   Orvex::GameObject* child = NewListeningGameObject("child", root);
//   child->QueryTransform()->SetLocalPosition(Vector3f(1, 0, 0));
//   EXPECT_EQ(std::vector<std::string>{"child OnTransformChanged 0x1"}, messages.Heard());

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <string>
#include <vector>

// The component that hears; it poses as a collider, whose class no engine handler is registered for.
typedef RecordingComponent<ClassID(Collider)> TransformMessageListener;

class TransformMessageRecorder
{
public:
    TransformMessageRecorder()
        : m_Messages([] {
              // The engine's own handlers the transform tests rely on.
              UI::RectTransform::InitializeClass();
              RegisterMessageHandler(ClassID(Collider), kOnTransformChanged, &Hear, kIntMessageParameter);
              for (const MessageDescriptor* message :
                   {&kOnBeforeTransformParentChanged, &kOnTransformParentChanged, &kOnTransformChildrenChanged,
                    &kOnRectTransformDimensionsChange, &kOnRectTransformRemoved, &kOnDidAddComponent})
                  RegisterMessageHandler(ClassID(Collider), *message, &Hear, 0);
          })
    {
        Log().clear();
    }

    std::vector<std::string> Heard() const { return Log(); }
    void Clear() { Log().clear(); }

private:
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }

    static void Hear(Object* receiver, int messageID, MessageData& data)
    {
        const Orvex::Component* component = static_cast<Orvex::Component*>(receiver);
        std::string text = std::string(component->GetName()) + " " + GetMessageRegistry()->GetMessageName(messageID);
        if (data.type == kIntMessageParameter)
            text += FormatString(" 0x%x", data.GetInt());
        Log().push_back(text);
    }

    ScopedMessageRegistry m_Messages;
};

// An active game object with a transform (or a rect transform) and a listener, below the father
// (a root when null), its links set as data sets them (nothing announced).
inline Orvex::GameObject* NewListeningGameObject(const char* name, Orvex::GameObject* father, bool rect = false)
{
    Orvex::GameObject* gameObject = NewTestGameObject(name, !rect, false);
    if (rect)
    {
        Transform* transform =
            static_cast<Transform*>(Object::Produce(ClassID(RectTransform), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AddComponentInternal(*transform);
    }
    if (father != nullptr)
        gameObject->QueryTransform()->SetParent(father->QueryTransform(), Transform::kLinksOnly);
    gameObject->AddComponentInternal(*TransformMessageListener::Create(name));
    gameObject->Activate();
    return gameObject;
}
