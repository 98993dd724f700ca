/*
 * Builds small script graphs from tables of edges and checks which nodes a liveness pass reports.
 * Each edge kind stores its target in a different sort of slot, so a failing case points at the
 * traversal step for that slot. The Report struct is the callback's user data and gathers objects
 * and batch sizes, and node ids turn the objects into sets that can be compared. The tests cover
 * reachability from a root, the filter, batching with the world callbacks, and static roots.
 */
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/Liveness.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace LivenessTests
{
using Kestro::ClassOf;

struct Node;

// A value type holding a reference: found inside objects, arrays and boxes.
struct Link
{
    std::int32_t weight;
    Node* target;
};

// One member for each kind of slot the pass has to follow. The id is what the tests compare, so it
// must be unique within a graph.
struct Node : Kestro::Object
{
    std::int32_t m_Id;
    Node* m_Left;
    Node* m_Right;
    Link m_Link;
    Kestro::ArrayRef<Node*> m_Array;
    Kestro::ArrayRef<Link> m_Links;
    Kestro::ListRef<Node*> m_List;
    Kestro::Object* m_Box;
    Kestro::DelegateRef<std::int32_t()> m_Callback;
    static Node* s_Root;

    std::int32_t GetId() { return m_Id; }
};
Node* Node::s_Root = nullptr;

// The filter class of the tests.
struct Marked : Node
{};

KESTRO_CLASS(Link, void, KestroTest::kTestImage, "Liveness", "Link")
{
    c.Field("weight", &Link::weight);
    c.Field("target", &Link::target);
}
// The pass finds members through the class's fields, so a new reference member of Node needs a
// line here as well. s_Root is registered as static because LivenessFromStatics looks for roots
// among static fields.
KESTRO_CLASS(Node, Kestro::Object, KestroTest::kTestImage, "Liveness", "Node")
{
    c.Field("m_Id", &Node::m_Id);
    c.Field("m_Left", &Node::m_Left);
    c.Field("m_Right", &Node::m_Right);
    c.Field("m_Link", &Node::m_Link);
    c.Field("m_Array", &Node::m_Array);
    c.Field("m_Links", &Node::m_Links);
    c.Field("m_List", &Node::m_List);
    c.Field("m_Box", &Node::m_Box);
    c.Field("m_Callback", &Node::m_Callback);
    c.StaticField("s_Root", &Node::s_Root);
}
// Adds no fields of its own: a Marked object differs from a Node just by its class, which is what
// the filter tests.
KESTRO_CLASS(Marked, Node, KestroTest::kTestImage, "Liveness", "Marked") {}

// One reference from node `from` to node `to`, through one kind of slot.
enum class Via
{
    Left,
    Right,
    LinkField,
    Array,
    LinkArray,
    List,
    Box,
    BoundDelegate, // a delegate running a method of the target
    Closure,       // a lambda that captured the target
};

struct Edge
{
    int from;
    Via via;
    int to;
};

// One test case. The root and the reachable ids are read by the first test; the other tests leave
// them at 0 and empty and name their roots and expected ids themselves.
struct Graph
{
    const char* name;
    int nodes;
    // Indexed by node number, so it needs one character per node: ".m.mm" makes nodes 1, 3 and 4
    // Marked.
    std::string marked; // 'm' for a node of class Marked, '.' for Node
    std::vector<Edge> edges;
    int root;
    std::set<int> reachable;
};

// The nodes are kept in a script array: a std::vector's buffer is not scanned by the collector.
Kestro::ArrayRef<Node*> Build(const Graph& graph)
{
    auto nodes = Kestro::ArrayRef<Node*>::New(graph.nodes);
    for (int i = 0; i < graph.nodes; ++i)
    {
        auto* node =
            static_cast<Node*>(Kestro::Object::New(graph.marked[i] == 'm' ? ClassOf<Marked>() : ClassOf<Node>()));
        node->m_Id = i;
        nodes.SetAt(i, node);
    }
    // Runs after all the nodes exist, so an edge may point to a higher number or back to its own
    // node. A slot holds one edge per node: a second edge of the same kind from a node replaces
    // the first, and BoundDelegate and Closure share m_Callback.
    for (const Edge& edge : graph.edges)
    {
        Node* from = nodes.GetAt(edge.from);
        Node* to = nodes.GetAt(edge.to);
        switch (edge.via)
        {
            case Via::Left: from->m_Left = to; break;
            case Via::Right: from->m_Right = to; break;
            case Via::LinkField: from->m_Link = {1, to}; break;
            case Via::Array:
                // The target sits in the last of three elements, so a walk that stops early or
                // looks at the first element alone would miss it.
                from->m_Array = Kestro::ArrayRef<Node*>::New(3);
                from->m_Array.SetAt(2, to);
                break;
            case Via::LinkArray:
                from->m_Links = Kestro::ArrayRef<Link>::New(2);
                from->m_Links.SetAt(1, Link{2, to});
                break;
            case Via::List:
                from->m_List = Kestro::ListRef<Node*>::New();
                // A null element ahead of the target checks that the walk skips null and goes on.
                from->m_List.Add(nullptr);
                from->m_List.Add(to);
                break;
            case Via::Box:
            {
                // The box holds a copy of the link, so after this block the box is what leads to
                // the target.
                Link link{3, to};
                from->m_Box = Kestro::Box(ClassOf<Link>(), &link);
                break;
            }
            case Via::BoundDelegate:
                from->m_Callback = Kestro::DelegateRef<std::int32_t()>::Bind<&Node::GetId>(to);
                break;
            case Via::Closure:
            {
                // Capturing a plain integer next to the pointer gives the closure scan data that
                // is not a reference, which it has to pass over.
                std::int32_t offset = 100;
                from->m_Callback = Kestro::DelegateRef<std::int32_t()>::New([offset, to] { return offset + to->m_Id; });
                break;
            }
        }
    }
    return nodes;
}

// Collects the reported objects and the sizes of the batches.
struct Report
{
    std::vector<Kestro::Object*> objects;
    std::vector<int> batches;

    static void Add(Kestro::Object** objects, int count, void* userData)
    {
        auto* report = static_cast<Report*>(userData);
        // Copied at once, because the pass empties and reuses its batch buffer after the callback
        // returns.
        report->objects.insert(report->objects.end(), objects, objects + count);
        report->batches.push_back(count);
    }

    // The ids of the reported nodes; other objects (arrays, lists, boxes) as -1.
    std::multiset<int> Ids() const
    {
        std::multiset<int> ids;
        // The cast to Node is valid for Marked objects too, as they pass the IsInstanceOf check
        // through their base class.
        for (Kestro::Object* object : objects)
            ids.insert(object->IsInstanceOf(ClassOf<Node>()) ? static_cast<Node*>(object)->m_Id : -1);
        return ids;
    }
};

class LivenessTest : public KestroTest::RuntimeTest
{};

TEST_F(LivenessTest, ReportsExactlyTheObjectsReachableFromTheRoot)
{
    const Graph graphs[] = {
        {"single", 1, ".", {}, 0, {0}},
        {"chain with an unreachable node", 4, "....", {{0, Via::Left, 1}, {1, Via::Right, 2}}, 0, {0, 1, 2}},
        {"from the middle", 4, "....", {{0, Via::Left, 1}, {1, Via::Right, 2}, {2, Via::Left, 3}}, 2, {2, 3}},
        {"cycle", 3, "...", {{0, Via::Left, 1}, {1, Via::Left, 2}, {2, Via::Left, 0}}, 1, {0, 1, 2}},
        {"self loop and shared child", 3, "...", {{0, Via::Left, 0}, {0, Via::Right, 1}, {2, Via::Left, 1}}, 0, {0, 1}},
        {"value field", 2, "..", {{0, Via::LinkField, 1}}, 0, {0, 1}},
        {"array element", 2, "..", {{0, Via::Array, 1}}, 0, {0, 1}},
        {"value array element", 2, "..", {{0, Via::LinkArray, 1}}, 0, {0, 1}},
        {"list element", 2, "..", {{0, Via::List, 1}}, 0, {0, 1}},
        {"boxed value", 2, "..", {{0, Via::Box, 1}}, 0, {0, 1}},
        {"cycle through containers", 3, "...", {{0, Via::List, 1}, {1, Via::Array, 2}, {2, Via::Box, 0}}, 2, {0, 1, 2}},
        {"bound delegate", 2, "..", {{0, Via::BoundDelegate, 1}}, 0, {0, 1}},
        {"lambda capture", 2, "..", {{0, Via::Closure, 1}}, 0, {0, 1}},
        {"lambda captures in a chain",
         4,
         "....",
         {{0, Via::Closure, 1}, {1, Via::List, 2}, {2, Via::Closure, 3}},
         0,
         {0, 1, 2, 3}},
    };
    for (const Graph& graph : graphs)
    {
        Kestro::ArrayRef<Node*> nodes = Build(graph);
        // Each graph is walked twice, each time with a fresh pass, because the visited set belongs
        // to the pass. With the Node filter the ids must match exactly; without it other objects
        // appear as well.
        for (bool filtered : {false, true})
        {
            Report report;
            Kestro::LivenessPass* pass = Kestro::LivenessBegin(filtered ? ClassOf<Node>() : nullptr, 100, &Report::Add,
                                                               &report, nullptr, nullptr);
            Kestro::LivenessFromRoot(nodes.GetAt(graph.root), pass);
            Kestro::LivenessEnd(pass);

            std::multiset<int> ids = report.Ids();
            std::multiset<int> expected(graph.reachable.begin(), graph.reachable.end());
            if (filtered)
                EXPECT_EQ(expected, ids) << graph.name;
            else // the containers on the way (arrays, lists, boxes) are reported too
                EXPECT_EQ(expected, std::multiset<int>(ids.lower_bound(0), ids.end())) << graph.name;
            // Ids cannot show a container reported twice, as containers share -1, so the object
            // addresses are compared here.
            std::set<Kestro::Object*> unique(report.objects.begin(), report.objects.end());
            EXPECT_EQ(unique.size(), report.objects.size()) << graph.name << ": an object was reported twice";
        }
    }
}

TEST_F(LivenessTest, TheFilterKeepsItsClassAndSubclasses)
{
    // 0 -> 1(marked) -> 2 -> 3(marked), 0 -> 4(marked, through an array)
    Graph graph{"mixed", 5, ".m.mm", {{0, Via::Left, 1}, {1, Via::Left, 2}, {2, Via::Right, 3}, {0, Via::Array, 4}},
                0,       {}};
    Kestro::ArrayRef<Node*> nodes = Build(graph);

    Report marked;
    Kestro::LivenessPass* pass = Kestro::LivenessBegin(ClassOf<Marked>(), 100, &Report::Add, &marked, nullptr, nullptr);
    Kestro::LivenessFromRoot(nodes.GetAt(0), pass);
    Kestro::LivenessEnd(pass);
    // Nodes 0 and 2 are not Marked and are left out, yet the pass goes through them: 3 is
    // reachable only by way of 2, and 4 by way of an array.
    EXPECT_EQ((std::multiset<int>{1, 3, 4}), marked.Ids());

    // Two roots in one pass: each object is reported once.
    Report all;
    pass = Kestro::LivenessBegin(ClassOf<Node>(), 100, &Report::Add, &all, nullptr, nullptr);
    // This root reports 2 and 3. The next one adds 0, 1 and 4 and stops at 2, which is already
    // visited. The null root finds nothing pending and sends no report.
    Kestro::LivenessFromRoot(nodes.GetAt(2), pass);
    Kestro::LivenessFromRoot(nodes.GetAt(0), pass);
    Kestro::LivenessFromRoot(nullptr, pass);
    Kestro::LivenessEnd(pass);
    EXPECT_EQ((std::multiset<int>{0, 1, 2, 3, 4}), all.Ids());
}

TEST_F(LivenessTest, ReportsComeInBatchesOfTheCapacity)
{
    Graph graph{"chain of five",
                5,
                ".....",
                {{0, Via::Left, 1}, {1, Via::Left, 2}, {2, Via::Left, 3}, {3, Via::Left, 4}},
                0,
                {}};
    Kestro::ArrayRef<Node*> nodes = Build(graph);
    // Static because the callbacks are plain function pointers: a lambda that captured local
    // counters would not convert to one.
    static int s_Stops = 0, s_Restarts = 0;
    // Reset by hand, since static locals keep their values if the test runs again in the same
    // process.
    s_Stops = s_Restarts = 0;
    Report report;
    Kestro::LivenessPass* pass = Kestro::LivenessBegin(
        ClassOf<Node>(), 2, &Report::Add, &report, [] { ++s_Stops; }, [] { ++s_Restarts; });
    // The stop callback has to have run by the time LivenessBegin returns, and the restart
    // callback not before LivenessEnd.
    EXPECT_EQ(1, s_Stops);
    EXPECT_EQ(0, s_Restarts);
    Kestro::LivenessFromRoot(nodes.GetAt(0), pass);
    Kestro::LivenessEnd(pass);
    EXPECT_EQ(1, s_Restarts);
    // Five nodes with capacity 2: two full batches are sent during the walk, and the one node left
    // over is sent when the traversal ends.
    EXPECT_EQ((std::vector<int>{2, 2, 1}), report.batches);
    EXPECT_EQ(5u, report.objects.size());
}

TEST_F(LivenessTest, StaticFieldsAreRoots)
{
    Graph graph{"static root", 3, "...", {{0, Via::List, 1}}, 0, {}};
    Kestro::ArrayRef<Node*> nodes = Build(graph);
    // From here node 0 is a static root, and no root is passed by hand. Node 2 has no edges and is
    // not in a static field, so it must stay unreported although the local array holds it.
    Node::s_Root = nodes.GetAt(0);
    Report report;
    Kestro::LivenessPass* pass = Kestro::LivenessBegin(ClassOf<Node>(), 100, &Report::Add, &report, nullptr, nullptr);
    Kestro::LivenessFromStatics(pass);
    Kestro::LivenessEnd(pass);
    // Cleared so that a later pass over the static fields does not start from this graph.
    Node::s_Root = nullptr;
    EXPECT_EQ((std::multiset<int>{0, 1}), report.Ids());
}
} // namespace LivenessTests
