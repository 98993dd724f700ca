/*
 * Tests the script networking types against the real engine code behind them, from plain value
 * rules up to a server and client talking over the loopback address. The BitStream tests attach a
 * StatePacker to a script stream, write, and read back through the same calls. The remote call
 * tests put small script components on a game object, deliver an encoded payload, and look at what
 * the scripts left in static records. Tests that need a NetworkManager place it in the manager
 * table themselves and take it out again before destroying it.
 */
#include "Scripts/Engine/Networking/Networking.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Image.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Scripts/Engine/Core/VectorMath.h"
#include "Scripts/Engine/Networking/OrvexEngineNetworkingBindings.h"
#include "Scripts/Engine/Networking/ScriptRPC.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace NetworkingTests
{
// Initialising this constant is what adds the environment, before the first test runs; the pointer
// itself is not used afterwards.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::BitStream;
using OrvexEngine::NetworkMessageInfo;
using OrvexEngine::NetworkPlayer;
using OrvexEngine::NetworkViewID;
using OrvexEngine::Quaternion;
using OrvexEngine::Vector3;

std::string Text(Kestro::String* text)
{
    // Null gets a text of its own, so a comparison with "" fails for a null string instead of
    // passing.
    return text != nullptr ? text->ToUTF8() : "(null)";
}

// The class and message of the script exception the call raises; empty when it returns.
std::string Raised(const std::function<void()>& call)
{
    // Script exceptions alone are caught; another C++ exception passes through and fails the test
    // that made the call.
    try
    {
        call();
    }
    catch (const Kestro::ScriptException& raised)
    {
        Kestro::Exception* exception = raised.GetException();
        return std::string(exception->GetClass()->GetName()) + ": " + exception->GetMessageUTF8();
    }
    return "";
}

// Looks for the message as a part of an entry, so surrounding text in the log line does not
// matter.
bool HasLine(const LogCapture& log, const std::string& message)
{
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message.find(message) != std::string::npos)
            return true;
    return false;
}

TEST(NetworkPlayer, TextHashAndEqualityFollowTheIndex)
{
    const NetworkPlayer unassigned = NetworkPlayer::get_unassigned();
    // The unassigned player has no special text or hash: both are simply its index, -1.
    EXPECT_EQ("-1", Text(unassigned.ToString()));
    EXPECT_EQ(-1, unassigned.GetHashCode());
    EXPECT_TRUE(NetworkPlayer::op_Equality(NetworkPlayer{3}, NetworkPlayer{3}));
    EXPECT_TRUE(NetworkPlayer::op_Inequality(NetworkPlayer{3}, NetworkPlayer{4}));
    // Boxing is needed because Equals takes an object, as a script's call would pass it.
    EXPECT_TRUE(NetworkPlayer{3}.Equals(OrvexEngine::ValueTypeRules::Boxed(NetworkPlayer{3})));
    EXPECT_FALSE(NetworkPlayer{3}.Equals(OrvexEngine::ValueTypeRules::Boxed(NetworkPlayer{4})));
    // Another value with the same bits is not a player.
    EXPECT_FALSE(NetworkPlayer{3}.Equals(OrvexEngine::ValueTypeRules::Boxed(Vector3{0, 0, 0})));
    EXPECT_FALSE(NetworkPlayer{3}.Equals(nullptr));
}

TEST(NetworkPlayer, ConstructingFromAnAddressLogsAnErrorAndYieldsPlayerZero)
{
    LogCapture log;
    log.AllowAnyErrors();
    // Starts at 7 so that the 0 expected below can only come from the constructor.
    NetworkPlayer player{7};
    player.Ctor(Kestro::String::New("127.0.0.1"), 25000);
    EXPECT_EQ(0, player.index);
    // Fatal on an empty log, because front() on the next line needs an entry.
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(LogType_Error, log.Entries().front().type);
}

TEST(NetworkPlayer, WithoutASessionPlayersHaveNoAddressPortOrGUID)
{
    // The unassigned player is this peer's own index while nothing runs: the local answers.
    EXPECT_EQ(0, NetworkPlayer::get_unassigned().get_port());
    // Player 5 is not this peer's own index, so these three go through the lookup by index instead
    // of the local calls.
    EXPECT_EQ("", Text(NetworkPlayer{5}.get_ipAddress()));
    EXPECT_EQ(0, NetworkPlayer{5}.get_port());
    EXPECT_EQ("", Text(NetworkPlayer{5}.get_guid()));
    EXPECT_EQ(0, NetworkPlayer::get_externalPort());
}

TEST(NetworkViewID, HashTextAndEqualityFollowTheFields)
{
    // The hash is the exclusive or of the fields: 1 ^ 2 is 3, and 3 ^ 3 is 0. Different IDs may
    // therefore share a hash.
    EXPECT_EQ(0, (NetworkViewID{1, 2, 3}).GetHashCode());
    const NetworkViewID unassigned = NetworkViewID::get_unassigned();
    EXPECT_EQ(0u, unassigned.levelPrefix);
    EXPECT_EQ(0u, unassigned.id);
    EXPECT_EQ(0u, unassigned.type);

    // Equality and text are expected separately, because an allocated ID's text leaves out the
    // level prefix that the comparison takes into account.
    struct Case
    {
        NetworkViewID a, b;
        bool equal;
        bool sameText;
    };
    const Case cases[] = {
        {{2, 7, 0}, {2, 7, 0}, true, true},
        // Allocated IDs differing only in the prefix: unequal, printed alike.
        {{1, 7, 0}, {2, 7, 0}, false, true},
        {{1, 7, 1}, {2, 7, 1}, false, false},
        {{0, 7, 1}, {0, 7, 0}, false, false},
        {{0, 7, 0}, {0, 8, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        // Names the pair in a failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(Text(c.a.ToString()) + " / " + Text(c.b.ToString()));
        EXPECT_EQ(c.equal, NetworkViewID::op_Equality(c.a, c.b));
        EXPECT_EQ(!c.equal, NetworkViewID::op_Inequality(c.a, c.b));
        // Equals on a boxed ID has to give the same answer as the operator.
        EXPECT_EQ(c.equal, c.a.Equals(OrvexEngine::ValueTypeRules::Boxed(c.b)));
        EXPECT_EQ(c.sameText, Text(c.a.ToString()) == Text(c.b.ToString()));
    }
    EXPECT_EQ("SceneID: 7 Level Prefix: 2", Text((NetworkViewID{2, 7, 1}).ToString()));
    EXPECT_EQ("AllocatedID: 7", Text((NetworkViewID{2, 7, 0}).ToString()));
    // All fields on both sides are zero, so the type of the boxed value is what makes them
    // unequal.
    EXPECT_FALSE((NetworkViewID{0, 0, 0}).Equals(OrvexEngine::ValueTypeRules::Boxed(NetworkPlayer{0})));
}

TEST(NetworkViewID, WithoutASessionNoPlayerOwnsAView)
{
    // With no session the owner is the unassigned player, -1, and not player 0, which would be the
    // server.
    EXPECT_EQ(-1, (NetworkViewID{0, 5, 0}).get_owner().index);
    EXPECT_FALSE((NetworkViewID{0, 5, 0}).get_isMine());
}

TEST(NetworkMessageInfo, AnUnassignedViewLogsAnErrorAndAnUnknownOneItsLookupLine)
{
    {
        // The two halves have a log capture each, so the error of the first cannot satisfy the
        // check in the second.
        LogCapture log;
        log.AllowAnyErrors();
        // This ID equals the unassigned one, so get_networkView logs its own error and never
        // starts a lookup.
        NetworkMessageInfo info{1.5, NetworkPlayer{2}, NetworkViewID{0, 0, 0}};
        EXPECT_EQ(nullptr, info.get_networkView());
        EXPECT_EQ(1.5, info.get_timestamp());
        EXPECT_EQ(2, info.get_sender().index);
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(LogType_Error, log.Entries().front().type);
    }
    {
        LogCapture log;
        log.AllowAnyErrors();
        // Number 9 is a proper ID that no view carries. It passes the unassigned test, and the
        // line in the log comes from the lookup instead.
        NetworkMessageInfo info{0, NetworkPlayer{0}, NetworkViewID{0, 9, 0}};
        EXPECT_EQ(nullptr, info.get_networkView());
        EXPECT_TRUE(HasLine(log, "View ID AllocatedID: 9 not found during lookup. Strange behaviour may occur"));
    }
}

// A script's sequence of every kind of value, written then read through the same calls.
struct Values
{
    // The starting values differ from what the test writes, so a field that was not read back
    // shows up in the checks.
    bool flag = false;
    char16_t character = 0;
    std::int16_t shortValue = 0;
    std::int32_t intValue = 0;
    float floatValue = 0;
    Vector3 position{0, 0, 0};
    Quaternion rotation{0, 0, 0, 1};
    NetworkPlayer player{-1};
    NetworkViewID view{0, 0, 0};
    Kestro::String* name = nullptr;

    // One routine serves both directions, as a script's would. The order of the calls is the
    // format: swapping two of them on one peer would make it decode the other's values wrongly.
    void Serialize(BitStream* stream)
    {
        stream->Serialize(flag);
        stream->Serialize(character);
        stream->Serialize(shortValue);
        stream->Serialize(intValue);
        // Even a tolerance as wide as 0.5 does not round the number here; without a previous state
        // to compare with, 2.25 is expected back exactly.
        stream->Serialize(floatValue, 0.5F);
        stream->Serialize(position);
        stream->Serialize(rotation);
        stream->Serialize(player);
        stream->Serialize(view);
        stream->Serialize(name);
    }
};

TEST(BitStream, EveryKindOfValueReadsBackAsWritten)
{
    Values written;
    written.flag = true;
    written.character = u'\u0141'; // only the low 8 bits travel
    written.shortValue = -1234;
    written.intValue = 0x01020304;
    written.floatValue = 2.25F;
    written.position = Vector3{1, -2, 3};
    // Not of unit length, so normalising it on the way would change w from 0.75. The fractions
    // used here are exact in binary, which permits exact comparison.
    written.rotation = Quaternion{0, 0.5F, 0, 0.75F};
    written.player = NetworkPlayer{4};
    written.view = NetworkViewID{3, 12, 1};
    written.name = Kestro::String::New("turret");

    RakNet::BitStream wire;
    {
        // The last argument gives the direction: false writes, true reads.
        StatePacker packer(wire, false);
        BitStream* stream = NewScriptBitStream(&packer);
        EXPECT_TRUE(stream->get_isWriting());
        EXPECT_FALSE(stream->get_isReading());
        written.Serialize(stream);
        // The packer dies at the end of this block while the script object may live on, so the
        // stream must let go of it first.
        SetBitStreamPacker(stream, nullptr);
    }

    // Rounds the bits up to whole bytes, so that a partly filled last byte is included: 9 bits
    // would need (9 + 7) / 8 = 2 bytes.
    RakNet::BitStream incoming(wire.GetData(), (wire.GetNumberOfBitsUsed() + 7) / 8);
    Values read;
    read.character = u'\u2200'; // its high bits stay
    StatePacker packer(incoming, true);
    BitStream* stream = NewScriptBitStream(&packer);
    EXPECT_TRUE(stream->get_isReading());
    read.Serialize(stream);
    // Checked apart from the values, to show that the packer did not run out of data or fail on
    // the way.
    EXPECT_TRUE(packer.Ok());
    EXPECT_TRUE(read.flag);
    // The low byte 0x41 of the written 0x0141 joins the 0x2200 that was already there.
    EXPECT_EQ(char16_t(0x2241), read.character);
    EXPECT_EQ(-1234, read.shortValue);
    EXPECT_EQ(0x01020304, read.intValue);
    EXPECT_EQ(2.25F, read.floatValue);
    EXPECT_EQ(-2.0F, read.position.y);
    EXPECT_EQ(0.75F, read.rotation.w);
    EXPECT_EQ(4, read.player.index);
    EXPECT_TRUE(NetworkViewID::op_Equality(written.view, read.view));
    EXPECT_EQ("turret", Text(read.name));
    SetBitStreamPacker(stream, nullptr);
}

TEST(BitStream, TrueTravelsAsOneBitSetAndAnUnchangedDeltaFloatAsOneBitClear)
{
    RakNet::BitStream wire;
    std::vector<UInt8> state;
    const float previous = 1.0F;
    {
        // This packer also gets the bytes of a previous state, here one float of 1.0, and so
        // compares instead of sending values whole.
        StatePacker packer(wire, &state, reinterpret_cast<const UInt8*>(&previous), sizeof(previous), false);
        BitStream* stream = NewScriptBitStream(&packer);
        float value = 1.0F + 0.000005F; // within the default maximum delta
        // Uses the overload without a tolerance, so the default of 0.00001 applies; the difference
        // is half of that.
        stream->Serialize(value);
        bool flag = true;
        stream->Serialize(flag);
        SetBitStreamPacker(stream, nullptr);
    }
    // One bit for the float and one for the flag. Fatal, since reading the bits below makes sense
    // just for this length.
    ASSERT_EQ(2u, wire.GetNumberOfBitsUsed());
    bool bits[2] = {};
    ASSERT_TRUE(wire.Read(bits[0]));
    ASSERT_TRUE(wire.Read(bits[1]));
    // A clear bit means that the float is unchanged and no value follows it; the second bit is the
    // flag itself.
    EXPECT_FALSE(bits[0]);
    EXPECT_TRUE(bits[1]);
}

TEST(BitStream, AStreamWithoutAPackerRaisesCheckPtrOnEveryCall)
{
    // Made the way a script would make one, so no packer is ever attached and m_Ptr stays 0.
    BitStream* stream = static_cast<BitStream*>(Kestro::Object::New(Kestro::ClassOf<BitStream*>()));
    stream->Ctor();
    bool flag = false;
    std::int32_t number = 0;
    float value = 0;
    Vector3 position{0, 0, 0};
    NetworkPlayer player{0};
    NetworkViewID view{0, 0, 0};
    Kestro::String* text = nullptr;
    // The calls are wrapped so that one loop can run them all under Raised. The player case
    // reaches the engine through the 32-bit integer overload and must raise the same exception.
    const std::function<void()> calls[] = {
        [&] { stream->get_isReading(); },   [&] { stream->get_isWriting(); },  [&] { stream->Serialize(flag); },
        [&] { stream->Serialize(number); }, [&] { stream->Serialize(value); }, [&] { stream->Serialize(position); },
        [&] { stream->Serialize(player); }, [&] { stream->Serialize(view); },  [&] { stream->Serialize(text); },
    };
    for (const std::function<void()>& call : calls)
        EXPECT_EQ("NullReferenceException: CHECK_PTR", Raised(call));
}
// A script component whose state is one int and one vector, with what its last call was told.
struct StateScript : OrvexEngine::MonoBehaviour
{
    // Static, so the test can set and inspect the state without holding the script instance that
    // the engine creates.
    static inline std::int32_t s_Health = 0;
    static inline Vector3 s_Position{0, 0, 0};
    static inline NetworkMessageInfo s_Info{};
    static inline bool s_Reading = false;

    void OnSerializeNetworkView(BitStream* stream, NetworkMessageInfo info)
    {
        // Direction and message information are recorded first, then the two values travel in a
        // fixed order, integer before vector.
        s_Reading = stream->get_isReading();
        s_Info = info;
        stream->Serialize(s_Health);
        stream->Serialize(s_Position);
    }
};
} // namespace NetworkingTests

// Registered in the test image, and under the exact method name, because the engine finds the
// routine on the script's class by name.
KESTRO_CLASS(NetworkingTests::StateScript, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "NetworkingTests",
             "StateScript")
{
    c.Method<&NetworkingTests::StateScript::OnSerializeNetworkView>("OnSerializeNetworkView");
}

namespace NetworkingTests
{
TEST(ScriptState, AnObservedScriptWritesAndReadsItsStateThroughItsBitStream)
{
    MonoTest::ScopedMonoManager mono{"OrvexEngine.dll", MonoTest::kTestImage};
    Orvex::GameObject* gameObject = NewTestGameObject("scripted", true, false);
    auto* view =
        static_cast<::NetworkView*>(Object::Produce(ClassID(NetworkView), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->AddComponentInternal(*view);
    view->InitializeDefaults();
    auto* script =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
    // The script class is chosen before the component is attached and the object activated;
    // without it the component would count as a missing script.
    script->SetScriptClass(Kestro::ClassOf<StateScript*>());
    gameObject->AddComponentInternal(*script);
    gameObject->Activate();
    // From here on, serialising the view means calling this script's routine.
    view->SetObserved(script);

    StateScript::s_Health = 75;
    StateScript::s_Position = Vector3{1, 2, 3};
    RakNet::BitStream wire;
    {
        StatePacker packer(wire, false);
        NetworkMessageInfoRecord info;
        // View number 4 with level prefix 1, as the text expected below shows.
        info.viewID = ::NetworkViewID::Scene(4, 1);
        EXPECT_TRUE(view->SerializeState(packer, info));
    }
    EXPECT_FALSE(StateScript::s_Reading);
    // The record was given no time and no sender, so the script sees the defaults, -1 for both.
    EXPECT_EQ(-1.0, StateScript::s_Info.m_TimeStamp);
    EXPECT_EQ(-1, StateScript::s_Info.m_Sender.index);
    EXPECT_EQ("SceneID: 4 Level Prefix: 1", Text(StateScript::s_Info.m_ViewID.ToString()));
    // One 32-bit integer and three 32-bit floats, 128 bits in all: nothing is added around the
    // script's own values.
    EXPECT_EQ(32u + 3 * 32u, wire.GetNumberOfBitsUsed());

    // Cleared so that 75 and the vector can only return through the stream.
    StateScript::s_Health = 0;
    StateScript::s_Position = Vector3{0, 0, 0};
    RakNet::BitStream incoming(wire.GetData(), (wire.GetNumberOfBitsUsed() + 7) / 8);
    StatePacker reader(incoming, true);
    // This time the record is filled in, to show that time and sender reach the script as they
    // were given.
    NetworkMessageInfoRecord info;
    info.timestamp = 12.5;
    info.sender = 2;
    info.viewID = ::NetworkViewID::Scene(4, 1);
    view->SerializeState(reader, info);
    EXPECT_TRUE(reader.Ok());
    EXPECT_TRUE(StateScript::s_Reading);
    EXPECT_EQ(75, StateScript::s_Health);
    EXPECT_EQ(3.0F, StateScript::s_Position.z);
    EXPECT_EQ(12.5, StateScript::s_Info.m_TimeStamp);
    EXPECT_EQ(2, StateScript::s_Info.m_Sender.index);
    DestroyTestHierarchy(gameObject);
}

TEST(NetworkPlayer, OnARunningServerPlayersAnswerTheirAddressPortAndGUID)
{
    auto* manager =
        static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, kMemBaseObject, kCreateObjectDefault));
    manager->InitializeDefaults();
    // The script calls find the session through the manager table, so the manager must be in its
    // slot before they are made.
    SetManagerInTable(NetworkManager::kManagerTableSlot, manager);
    NetworkSession& server = manager->GetSession();
    ASSERT_TRUE(server.InitializeServer(4, 0));
    NetworkSession client;
    ASSERT_EQ(0, client.Connect("127.0.0.1", server.GetPeer().GetInternalID().port, ""));
    // A limit of ten seconds, in RakNet's milliseconds, keeps a failed handshake from hanging the
    // test.
    const RakNet::Time end = RakNet::GetTime() + 10000;
    // Waits for both ends: the server must list the player and the client must have learnt its
    // number. Either can come first.
    while ((server.GetPlayers().empty() || client.GetPlayerID() < 0) && RakNet::GetTime() < end)
    {
        // Both peers are updated in turn on this thread, because neither makes progress in the
        // handshake without its update.
        server.Update();
        client.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Also catches the loop having ended on its time limit with no player joined.
    ASSERT_EQ(1u, server.GetPlayers().size());

    // The server is player 0 and answers for itself; player 1 is the client.
    const NetworkPlayer self{0};
    // Index 0 is the own index now, so these answers come from the local calls.
    EXPECT_EQ(server.GetPeer().GetInternalID().port, self.get_port());
    EXPECT_EQ(server.GetPeer().GetMyGUID().ToString(), Text(self.get_guid()));
    // Without an outside service the peer is seen where it is bound.
    EXPECT_EQ(server.GetPeer().GetInternalID().port, NetworkPlayer::get_externalPort());
    // Not the own index, so the address, port and GUID come from what the server knows about its
    // client.
    const NetworkPlayer remote{1};
    EXPECT_EQ("127.0.0.1", Text(remote.get_ipAddress()));
    EXPECT_EQ(client.GetPeer().GetInternalID().port, remote.get_port());
    EXPECT_EQ(client.GetPeer().GetMyGUID().ToString(), Text(remote.get_guid()));
    // Type 1 marks a scene ID.
    EXPECT_TRUE((NetworkViewID{0, 1, 1}).get_isMine()); // scene IDs are the server's
    EXPECT_EQ(0, (NetworkViewID{0, 1, 1}).get_owner().index);

    // Player -2 is the relay proxy of a server that uses one.
    const NetworkPlayer proxy{-2};
    // Before a proxy is set, the index -2 has no address to give.
    EXPECT_EQ("", Text(proxy.get_ipAddress()));
    RakNet::SystemAddress proxyAddress;
    proxyAddress.SetBinaryAddress("127.0.0.2");
    proxyAddress.port = 10746;
    server.SetUseProxy(true, proxyAddress);
    EXPECT_EQ("127.0.0.2", Text(proxy.get_ipAddress()));
    // Turning the proxy on supplies its address at once, but port and GUID stay empty here, as no
    // proxy answers in this test.
    EXPECT_EQ(0, proxy.get_port()); // no relay port before the proxy answers
    EXPECT_EQ(RakNet::UNASSIGNED_RAKNET_GUID.ToString(), Text(proxy.get_guid()));
    server.SetUseProxy(false, RakNet::SystemAddress());

    client.Disconnect(0, true);
    server.Disconnect(0, true);
    // The slot is emptied before the manager is destroyed, so the table never holds a pointer to a
    // dead object.
    SetManagerInTable(NetworkManager::kManagerTableSlot, nullptr);
    DestroySingleObject(manager);
}
} // namespace NetworkingTests

namespace NetworkingTests
{
// What the test scripts' remote calls received.
struct RPCRecord
{
    // Shared by the target scripts below. The order of the entries shows the order of delivery.
    // The fixture clears the calls and the array before a test; the other records keep their last
    // contents, so read them after a call that sets them.
    static inline std::vector<std::string> s_Calls;
    static inline NetworkMessageInfo s_Info{};
    static inline Vector3 s_At{0, 0, 0};
    static inline std::vector<std::int32_t> s_Values;
    static inline std::string s_Text;
};

// Its methods differ in their parameters on purpose: the message information stands last in Hit
// and first in Aim, which shows that it is recognised by type and not by position.
struct FirstTarget : OrvexEngine::MonoBehaviour
{
    void Hit(std::int32_t value, NetworkMessageInfo info)
    {
        RPCRecord::s_Calls.push_back("first " + std::to_string(value));
        RPCRecord::s_Info = info;
    }
    void Aim(NetworkMessageInfo info, Vector3 at, bool flag)
    {
        RPCRecord::s_Calls.push_back(flag ? "aim on" : "aim off");
        RPCRecord::s_Info = info;
        RPCRecord::s_At = at;
    }
    void Values(Kestro::ArrayRef<std::int32_t> values)
    {
        // Copies the elements out, so the check does not depend on how long the script array
        // lives.
        RPCRecord::s_Values.assign(values.Data(), values.Data() + values.Length());
        RPCRecord::s_Calls.push_back("values");
    }
    void Name(Kestro::String* text)
    {
        RPCRecord::s_Text = text != nullptr ? text->ToUTF8() : "(null)";
        RPCRecord::s_Calls.push_back("name");
    }
    // Declared so that a call to it can be refused: an array of strings is not a parameter type
    // that remote calls decode. The body should not run.
    void Names(Kestro::ArrayRef<Kestro::String*>) { RPCRecord::s_Calls.push_back("names"); }
};

// The same method name as in FirstTarget but without the message information, so one payload has
// to fit two declarations.
struct SecondTarget : OrvexEngine::MonoBehaviour
{
    void Hit(std::int32_t value) { RPCRecord::s_Calls.push_back("second " + std::to_string(value)); }
};

struct InstantiatedScript : OrvexEngine::MonoBehaviour
{
    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        RPCRecord::s_Calls.push_back("instantiated");
        RPCRecord::s_Info = info;
    }
};

// Has the name but not the attribute.
struct PlainHit : OrvexEngine::MonoBehaviour
{
    void Hit(std::int32_t value) { RPCRecord::s_Calls.push_back("plain " + std::to_string(value)); }
};
} // namespace NetworkingTests

KESTRO_CLASS(NetworkingTests::FirstTarget, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "NetworkingTests",
             "FirstTarget")
{
    // The attribute is looked up in the engine assembly and attached method by method; a method
    // without it is refused as a remote call.
    Kestro::Class* rpc = Kestro::OpenAssembly("OrvexEngine.dll")->FindClass("OrvexEngine", "RPC");
    c.Method<&NetworkingTests::FirstTarget::Hit>("Hit").AddAttribute(rpc);
    c.Method<&NetworkingTests::FirstTarget::Aim>("Aim").AddAttribute(rpc);
    c.Method<&NetworkingTests::FirstTarget::Values>("Values").AddAttribute(rpc);
    c.Method<&NetworkingTests::FirstTarget::Name>("Name").AddAttribute(rpc);
    c.Method<&NetworkingTests::FirstTarget::Names>("Names").AddAttribute(rpc);
}

KESTRO_CLASS(NetworkingTests::SecondTarget, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "NetworkingTests",
             "SecondTarget")
{
    Kestro::Class* rpc = Kestro::OpenAssembly("OrvexEngine.dll")->FindClass("OrvexEngine", "RPC");
    c.Method<&NetworkingTests::SecondTarget::Hit>("Hit").AddAttribute(rpc);
}

KESTRO_CLASS(NetworkingTests::InstantiatedScript, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "NetworkingTests",
             "InstantiatedScript")
{
    // No attribute is needed here, because the engine sends this message itself.
    c.Method<&NetworkingTests::InstantiatedScript::OnNetworkInstantiate>("OnNetworkInstantiate");
}

KESTRO_CLASS(NetworkingTests::PlainHit, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "NetworkingTests", "PlainHit")
{
    // The missing attribute is the point of this class; adding it would make the refusal test
    // fail.
    c.Method<&NetworkingTests::PlainHit::Hit>("Hit");
}

namespace NetworkingTests
{
class ScriptRPC : public ::testing::Test
{
protected:
    // A member, so it is set up before SetUp and torn down after TearDown. The game object and its
    // scripts therefore come and go while the script runtime is in place.
    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll", MonoTest::kTestImage};
    Orvex::GameObject* m_Object = nullptr;

    void SetUp() override
    {
        RPCRecord::s_Calls.clear();
        RPCRecord::s_Values.clear();
        m_Object = NewTestGameObject("target", true, false);
    }
    void TearDown() override { DestroyTestHierarchy(m_Object); }

    // Scripts receive calls in the order in which they are added, which some tests rely on.
    template<typename T>
    void AddScript()
    {
        auto* script = static_cast<MonoBehaviour*>(
            Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
        script->SetScriptClass(Kestro::ClassOf<T*>());
        m_Object->AddComponentInternal(*script);
    }
    bool Call(const std::string& name, RakNet::BitStream& written, RakNet::Time timestamp = 2500)
    {
        // Activation is left to the call, so a test can first attach all of its scripts.
        m_Object->Activate();
        // Works on a fresh copy read from the start, so a test may send the same payload twice.
        // Whole bytes are copied, which pads a payload ending in mid-byte.
        RakNet::BitStream stream(written.GetData(), written.GetNumberOfBytesUsed());
        RakNet::SystemAddress sender;
        sender.SetBinaryAddress("127.0.0.1");
        sender.port = 4000;
        // The default time of 2500 milliseconds reaches the script as 2.5 seconds, and the view ID
        // as allocated number 7.
        return CallRPCOnScripts(*m_Object, name, stream, sender, ::NetworkViewID::Allocated(7), timestamp, m_Object);
    }
};

TEST_F(ScriptRPC, TwoScriptsBothDecodeTheCallFromTheSameStart)
{
    AddScript<FirstTarget>();
    AddScript<SecondTarget>();
    RakNet::BitStream written;
    written.Write(static_cast<std::int32_t>(42));
    EXPECT_TRUE(Call("Hit", written));
    // Both scripts see 42, although the payload holds the number once: the second decodes from the
    // beginning and not from where the first stopped.
    EXPECT_EQ((std::vector<std::string>{"first 42", "second 42"}), RPCRecord::s_Calls);
    // The message information comes from the call, not from the payload.
    EXPECT_EQ(2.5, RPCRecord::s_Info.m_TimeStamp);
    // The sender's address belongs to no known player, hence the unassigned index.
    EXPECT_EQ(-1, RPCRecord::s_Info.m_Sender.index);
    EXPECT_EQ(7u, RPCRecord::s_Info.m_ViewID.id);
}

TEST_F(ScriptRPC, ValuesArraysAndStringsDecodeIntoTheDeclaredParameters)
{
    AddScript<FirstTarget>();
    RakNet::BitStream aim;
    // A vector is three floats in a row, followed by the flag as a single bit. Aim's message
    // information is declared first but takes nothing from the payload.
    for (float v : {1.0F, 2.0F, 3.0F})
        aim.Write(v);
    aim.WriteBool(true);
    EXPECT_TRUE(Call("Aim", aim));
    EXPECT_EQ(3.0F, RPCRecord::s_At.z);
    RakNet::BitStream values;
    // An array is its element count followed by the raw elements, here 3 and then 12 bytes.
    values.Write(static_cast<std::int32_t>(3));
    const std::int32_t raw[3] = {4, 5, 6};
    values.WriteBytes(raw, sizeof(raw));
    EXPECT_TRUE(Call("Values", values));
    EXPECT_EQ((std::vector<std::int32_t>{4, 5, 6}), RPCRecord::s_Values);
    RakNet::BitStream name;
    RakNet::EncodeString("Ann", 4096, name);
    EXPECT_TRUE(Call("Name", name));
    EXPECT_EQ("Ann", RPCRecord::s_Text);
    EXPECT_EQ((std::vector<std::string>{"aim on", "values", "name"}), RPCRecord::s_Calls);
}

TEST_F(ScriptRPC, RefusedCallsSayWhyAndStopDelivery)
{
    LogCapture log;
    // Added first so that delivery meets the method without the attribute before the valid one,
    // and the valid one is then not called either.
    AddScript<PlainHit>();
    AddScript<FirstTarget>();
    RakNet::BitStream one;
    one.Write(static_cast<std::int32_t>(1));
    // The errors are announced before the call that logs them.
    log.ExpectError("RPC call failed because the function 'Hit' in 'PlainHit' does not have the RPC attribute. You "
                    "need to add the RPC attribute in front of the function declaration");
    EXPECT_FALSE(Call("Hit", one));

    const char* mismatch = "Failed to invoke arriving RPC method because the parameters didn't match the function "
                           "declaration. '%s' of 'FirstTarget'.";
    RakNet::BitStream shortPayload;
    // Two bytes, where Aim needs twelve for the vector alone.
    shortPayload.Write(static_cast<std::uint16_t>(1));
    log.ExpectError(FormatString(mismatch, "Aim"));
    EXPECT_FALSE(Call("Aim", shortPayload));
    RakNet::BitStream pastPayload;
    // Claims a million elements, or 4,000,000 bytes, with just 4 bytes following. The count has to
    // be checked against the data before it is trusted.
    pastPayload.Write(static_cast<std::int32_t>(1000000));
    pastPayload.Write(static_cast<std::int32_t>(1));
    log.ExpectError(FormatString(mismatch, "Values"));
    EXPECT_FALSE(Call("Values", pastPayload));
    RakNet::BitStream strings;
    // A count of zero would be valid data, so the refusal is about the element type and not the
    // payload.
    strings.Write(static_cast<std::int32_t>(0));
    log.ExpectError(FormatString(mismatch, "Names"));
    EXPECT_FALSE(Call("Names", strings));
    log.ExpectError("RPC call failed because the function 'Missing' does not exist in any script attached to'target'");
    EXPECT_FALSE(Call("Missing", one));
    // None of the refused calls may have run a script method, not even partly.
    EXPECT_TRUE(RPCRecord::s_Calls.empty());
}
TEST_F(ScriptRPC, NetworkInstantiatedScriptsHearOfItWithTheCallsTimeAndMissingScriptsAreNamed)
{
    LogCapture log;
    AddScript<InstantiatedScript>();
    // A component that is never given a script class, which is how the engine sees a missing
    // script.
    auto* missing =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
    m_Object->AddComponentInternal(*missing);
    m_Object->Activate();
    RakNet::SystemAddress sender;
    log.ExpectError("Network instantiated object, target, has a missing script component attached");
    // Sent with 4000 milliseconds, which the script receives as 4.0 seconds.
    SendOnNetworkInstantiate(*m_Object->QueryTransform(), 4000, sender);
    // The missing script is reported by name of its object but does not stop the valid one from
    // being told.
    EXPECT_EQ(std::vector<std::string>{"instantiated"}, RPCRecord::s_Calls);
    EXPECT_EQ(4.0, RPCRecord::s_Info.m_TimeStamp);
    EXPECT_EQ(0u, RPCRecord::s_Info.m_ViewID.id);
}
TEST(NetworkView, FindAnswersTheScriptObjectOfTheViewCarryingTheID)
{
    MonoTest::ScopedMonoManager mono{"OrvexEngine.dll", MonoTest::kTestImage};
    auto* manager =
        static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, kMemBaseObject, kCreateObjectDefault));
    manager->InitializeDefaults();
    SetManagerInTable(NetworkManager::kManagerTableSlot, manager);
    Orvex::GameObject* gameObject = NewTestGameObject("viewed", true, false);
    auto* view =
        static_cast<::NetworkView*>(Object::Produce(ClassID(NetworkView), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->AddComponentInternal(*view);
    view->InitializeDefaults();
    view->SetStateSynchronization(0); // found in the unsynchronised list too
    gameObject->Activate();
    // The native counterpart of the script value {0, 5, 0} that is looked up below.
    view->SetViewID(::NetworkViewID::Allocated(5));

    OrvexEngine::NetworkView* found = OrvexEngine::NetworkView::Find(NetworkViewID{0, 5, 0});
    ASSERT_NE(nullptr, found);
    // The lookup gives the view's existing wrapper, so a script can compare the references.
    EXPECT_EQ(GetScriptingWrapper(view), found);
    const NetworkMessageInfo info{0, NetworkPlayer{0}, NetworkViewID{0, 5, 0}};
    // The ID is not the unassigned one, so the message information goes through the same lookup
    // and must find the same object.
    EXPECT_EQ(found, info.get_networkView());
    {
        // A disabled view is not found.
        view->SetEnabled(false);
        LogCapture log;
        log.ExpectError("View ID AllocatedID: 5 not found during lookup. Strange behaviour may occur");
        EXPECT_EQ(nullptr, OrvexEngine::NetworkView::Find(NetworkViewID{0, 5, 0}));
    }
    DestroyTestHierarchy(gameObject);
    // The view is destroyed first, while the manager is still in the table; then the slot is
    // emptied and the manager destroyed.
    SetManagerInTable(NetworkManager::kManagerTableSlot, nullptr);
    DestroySingleObject(manager);
}
} // namespace NetworkingTests
