/*
 * Turns an arriving network call into calls on script methods. CallRPCOnView passes a view's game
 * object to CallRPCOnScripts, which asks FindRPCMethod about one script component after another
 * and hands each match to InvokeRPCMethod; that one reads the arguments from the packed stream,
 * fills the script's argument block and runs the method. The scripts share one stream, so its read
 * position has to be put back before each of them decodes. SendOnNetworkInstantiate reuses
 * InvokeRPCMethod with an empty stream to announce a new hierarchy.
 */
#include "Scripts/Engine/Networking/ScriptRPC.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptObjectCreation.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/RPCParameters.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Scripts/Engine/Networking/Networking.h"

#include <array>
#include <cstring>
#include <vector>

namespace
{
// Components with this class ID are cast to MonoBehaviour without a further check, so the test
// against it must come before such a cast.
constexpr int kScriptComponentClassID = 114;

// An array is classified by its element as well: int[] yields the array's code and name plus the
// code and name of int. Other types need just their own pair.
RPCParameterType ClassifyParameter(ScriptingTypePtr type)
{
    const int code = ScriptingTypeGetTypeCode(type);
    if (code != kRPCTypeSZArray)
        return ClassifyRPCParameter(code, ScriptingTypeGetName(type));
    ScriptingTypePtr element = ScriptingClassGetType(ScriptingClassOrElementClassFromType(type));
    return ClassifyRPCParameter(code, ScriptingTypeGetName(type), ScriptingTypeGetTypeCode(element),
                                ScriptingTypeGetName(element));
}

// Gives empty text for a script without a class, because the result goes straight into a %s
// format.
const char* ClassName(MonoBehaviour& script)
{
    ScriptingClassPtr klass = script.GetClass();
    return klass != nullptr ? ScriptingClassGetName(klass) : "";
}
} // namespace

// Clears method first, so it is non-null only when 1 is returned. A name the class lacks gives 0
// without a log entry, since another script on the object may have it; the -1 cases are logged
// here, and CallRPCOnScripts stops on them.
int FindRPCMethod(Orvex::Component& component, const std::string& name, Object* context, ScriptingMethodPtr& method)
{
    method = nullptr;
    if (component.GetClassID() != kScriptComponentClassID)
    {
        ErrorStringObject("RPC call failed because the observed object is not a script.", context);
        return -1;
    }
    auto& script = static_cast<MonoBehaviour&>(component);
    ScriptingClassPtr klass = script.GetClass();
    if (script.GetInstance() == nullptr || klass == nullptr)
    {
        ErrorStringObject(
            FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.", name.c_str()),
            context);
        return -1;
    }
    ScriptingMethodPtr found = FindMethodInClass(klass, name.c_str());
    if (found == nullptr)
        return 0;
    // Without the attribute's class no method can prove that it carries the attribute, so the call
    // is refused as if the attribute were absent.
    ScriptingClassPtr rpc = GetCoreModuleClassList().rpc;
    if (rpc == nullptr || !ScriptingMethodHasAttribute(found, rpc))
    {
        ErrorStringObject(FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC "
                                       "attribute. You need to add the RPC attribute in front of the function "
                                       "declaration",
                                       name.c_str(), ScriptingClassGetName(klass)),
                          context);
        return -1;
    }
    method = found;
    return 1;
}

// Reads from the stream's current position, so the caller places it at the start of the payload.
// All arguments are decoded before the script is touched: on a mismatch the method does not run at
// all.
bool InvokeRPCMethod(MonoBehaviour& script, ScriptingMethodPtr method, RakNet::BitStream& stream,
                     const RakNet::SystemAddress& sender, const NetworkViewID& viewID, RakNet::Time timestamp,
                     Object* context)
{
    const int count = ScriptingMethodGetParamCount(method);
    std::vector<RPCParameterType> signature;
    signature.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        signature.push_back(ClassifyParameter(ScriptingMethodGetParamType(method, i)));
    StatePacker packer(stream, true);
    std::vector<RPCArgument> decoded;
    // The count is compared with the argument block's capacity here because the loop below adds
    // arguments without asking again.
    bool matching = DecodeRPCArguments(signature, packer, decoded) && count <= ScriptingArgumentBlock::kMaxArguments;
    if (!matching || !packer.Ok())
    {
        ErrorStringObject(FormatString("Failed to invoke arriving RPC method because the parameters didn't match the "
                                       "function declaration. '%s' of '%s'.",
                                       ScriptingMethodGetName(method), ClassName(script)),
                          context);
        return false;
    }

    // Value arguments live here until the call returns.
    std::vector<std::array<UInt8, sizeof(OrvexEngine::NetworkMessageInfo)>> values(static_cast<size_t>(count));
    OrvexEngine::NetworkMessageInfo info{};
    NetworkManager* manager = GetNetworkManagerIfExists();
    // Dividing as double keeps the fraction: a timestamp of 2500 becomes 2.5.
    info.m_TimeStamp = static_cast<double>(timestamp) / 1000.0;
    info.m_Sender = OrvexEngine::NetworkPlayer{manager != nullptr ? manager->GetSession().FindPlayerIndex(sender) : -1};
    info.m_ViewID = OrvexEngine::NetworkViewID{viewID.levelPrefix, viewID.id, viewID.type};

    ScriptingInvocation invocation(method);
    invocation.target = script.GetInstance();
    invocation.contextInstanceID = context != nullptr ? context->GetInstanceID() : 0;
    ScriptingArgumentBlock& arguments = invocation.Arguments();
    for (int i = 0; i < count; ++i)
    {
        const RPCArgument& argument = decoded[static_cast<size_t>(i)];
        // Each slot is as large as a NetworkMessageInfo, which bounds the structs copied below; a
        // larger struct kind would need larger slots. AddStruct gets the slot's address, so the
        // vector must not be resized before Invoke.
        void* value = values[static_cast<size_t>(i)].data();
        switch (argument.kind)
        {
            case RPCParameterKind::kBool: arguments.AddBoolean(argument.boolean); break;
            case RPCParameterKind::kInt: arguments.AddInt(argument.integer); break;
            case RPCParameterKind::kFloat: arguments.AddFloat(argument.floats[0]); break;
            case RPCParameterKind::kString:
                arguments.AddString(argument.nullText ? nullptr : argument.text.c_str());
                break;
            case RPCParameterKind::kPlayer:
                std::memcpy(value, &argument.integer, sizeof(SInt32));
                arguments.AddStruct(value);
                break;
            case RPCParameterKind::kViewID:
            {
                // Rebuilt field by field, because the argument holds the networking layer's ID
                // type and the script expects its own.
                const OrvexEngine::NetworkViewID id{argument.viewID.levelPrefix, argument.viewID.id,
                                                    argument.viewID.type};
                std::memcpy(value, &id, sizeof(id));
                arguments.AddStruct(value);
                break;
            }
            case RPCParameterKind::kVector3:
                std::memcpy(value, argument.floats, 3 * sizeof(float));
                arguments.AddStruct(value);
                break;
            case RPCParameterKind::kQuaternion:
                std::memcpy(value, argument.floats, 4 * sizeof(float));
                arguments.AddStruct(value);
                break;
            case RPCParameterKind::kMessageInfo:
                std::memcpy(value, &info, sizeof(info));
                arguments.AddStruct(value);
                break;
            case RPCParameterKind::kArray:
            {
                ScriptingClassPtr element =
                    ScriptingClassOrElementClassFromType(ScriptingMethodGetParamType(method, i));
                // The bytes are copied as one block, so they must already have the layout of the
                // script's elements. With a count of 0 the copy is skipped, as an empty array has
                // no element 0 to address.
                ScriptingArrayPtr array = ScriptingArrayNew(element, argument.count);
                if (argument.count > 0)
                    std::memcpy(ScriptingArrayElementAddress(array, 0, RPCArrayElementSize(argument.element)),
                                argument.bytes.data(), argument.bytes.size());
                arguments.AddArray(array);
                break;
            }
            default: break;
        }
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr returned = invocation.Invoke(&exception);
    if (exception != nullptr)
        return false;
    // A method written as an iterator has run none of its body yet; starting it as a coroutine is
    // what makes it execute.
    if (returned != nullptr)
        script.StartCoroutineIfEnumerator(method, returned);
    return true;
}

// A refusal or a failed invocation ends the loop with false even when earlier scripts already ran
// the call, so false does not mean that nothing was executed. Scripts lacking the method are
// passed over, and the "does not exist" error appears only if none of them had it.
bool CallRPCOnScripts(Orvex::GameObject& gameObject, const std::string& name, RakNet::BitStream& stream,
                      const RakNet::SystemAddress& sender, const NetworkViewID& viewID, RakNet::Time timestamp,
                      Object* context)
{
    const size_t start = stream.GetReadOffset();
    bool delivered = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kScriptComponentClassID ||
            gameObject.GetComponentPtrAtIndex(i) == nullptr)
            continue;
        Orvex::Component& component = *gameObject.GetComponentPtrAtIndex(i);
        ScriptingMethodPtr method = nullptr;
        const int found = FindRPCMethod(component, name, context, method);
        if (found < 0)
            return false;
        if (found == 0)
            continue;
        // Decoding moves the read position. If the payload starts at bit 40 and the first script
        // reads 32 bits, the position is 72; without the reset the second script would decode from
        // there.
        stream.SetReadOffset(start);
        if (!InvokeRPCMethod(static_cast<MonoBehaviour&>(component), method, stream, sender, viewID, timestamp,
                             context))
            return false;
        delivered = true;
    }
    if (delivered)
        return true;
    ErrorStringObject(FormatString("RPC call failed because the function '%s' does not exist in any script attached "
                                   "to'%s'",
                                   name.c_str(), gameObject.GetName()),
                      context);
    return false;
}

bool CallRPCOnView(NetworkView& view, const std::string& name, RakNet::BitStream& stream,
                   const RakNet::SystemAddress& sender, RakNet::Time timestamp)
{
    if (view.GetGameObjectPtr() == nullptr)
        return false;
    return CallRPCOnScripts(view.GetGameObject(), name, stream, sender, view.GetViewID(), timestamp, &view);
}

void SendOnNetworkInstantiate(Transform& root, RakNet::Time timestamp, const RakNet::SystemAddress& sender)
{
    RakNet::BitStream empty;
    std::vector<Transform*> pending{&root};
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        Orvex::GameObject* gameObject = transform->GetGameObjectPtr();
        for (int i = 0; gameObject != nullptr && i < gameObject->GetComponentCount(); ++i)
        {
            if (gameObject->GetComponentClassIDAtIndex(i) != kScriptComponentClassID ||
                gameObject->GetComponentPtrAtIndex(i) == nullptr)
                continue;
            auto& script = static_cast<MonoBehaviour&>(*gameObject->GetComponentPtrAtIndex(i));
            // A script that did not load is reported and skipped here, while in FindRPCMethod it
            // ends the delivery.
            if (script.GetInstance() == nullptr)
            {
                ErrorStringObject(FormatString("Network instantiated object, %s, has a missing script component "
                                               "attached",
                                               gameObject->GetName()),
                                  gameObject);
                continue;
            }
            // Looked up as a message and not through FindRPCMethod, so no RPC attribute is needed.
            if (ScriptingMethodPtr method = script.GetMessageMethod(kScriptMessageNetworkInstantiate))
            {
                empty.SetReadOffset(0);
                // The result is ignored: a script that throws, or asks for parameters the empty
                // stream cannot fill, does not keep the others from being told.
                InvokeRPCMethod(script, method, empty, sender, NetworkViewID::Unassigned(), timestamp, gameObject);
            }
        }
        // Pushed in reverse because the last one in is popped first: children A and B go in as B,
        // A, so A and its whole subtree are handled before B.
        for (int child = transform->GetChildCount() - 1; child >= 0; --child)
            pending.push_back(&transform->GetChild(child));
    }
}

void DestroyNetworkObject(Orvex::GameObject& gameObject)
{
    // The object still exists when this returns, so callers can finish their work on it within the
    // frame.
    DestroyObjectDelayed(gameObject.GetInstanceID(), -1.0F);
}
