#pragma once
// Runs an arriving remote procedure call on the scripts of its target view's game object: every
// script whose class (or a base) has a method of the call's name with the RPC attribute gets the
// call, each decoding the parameters from the same start of the payload. A method of that name
// without the attribute, a component that cannot hold scripts or a script that did not load ends
// delivery with an error; so does a payload that does not fit the method's parameters.
//
// The script face installs CallRPCOnView as the network views' script-call hook. Main thread only.

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/Mono/ScriptingHandles.h"
#include "Runtime/Networking/NetworkViewID.h"

#include <string>

class MonoBehaviour;
class Transform;
class NetworkView;
class Object;
namespace Orvex
{
class Component;
class GameObject;
} // namespace Orvex

bool CallRPCOnScripts(Orvex::GameObject& gameObject, const std::string& name, RakNet::BitStream& stream,
                      const RakNet::SystemAddress& sender, const NetworkViewID& viewID, RakNet::Time timestamp,
                      Object* context);
// 1 found (method set), 0 not found, -1 refused (logged).
int FindRPCMethod(Orvex::Component& component, const std::string& name, Object* context, ScriptingMethodPtr& method);
// Decodes the method's parameters from the stream and runs it; false (logged) when the payload does
// not fit or the method threw.
bool InvokeRPCMethod(MonoBehaviour& script, ScriptingMethodPtr method, RakNet::BitStream& stream,
                     const RakNet::SystemAddress& sender, const NetworkViewID& viewID, RakNet::Time timestamp,
                     Object* context);
bool CallRPCOnView(NetworkView& view, const std::string& name, RakNet::BitStream& stream,
                   const RakNet::SystemAddress& sender, RakNet::Time timestamp);
// "OnNetworkInstantiate" to every script of the hierarchy with that method, root first and depth
// first; only a NetworkMessageInfo parameter can be filled.
void SendOnNetworkInstantiate(Transform& root, RakNet::Time timestamp, const RakNet::SystemAddress& sender);
// A remote destroy: the game object goes at the end of the frame.
void DestroyNetworkObject(Orvex::GameObject& gameObject);
