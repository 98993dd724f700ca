/*
 * Checks how default-value attributes and native references compare and hash, and how a script
 * handle to an asynchronous operation treats priorities and its reference. The fixture builds
 * script objects directly and sets their contents through C++ calls or fields, without a
 * registered constructor. The last test uses a small operation class of its own and follows its
 * reference count from the handle's creation to the final release.
 */
#include "Scripts/Engine/Core/ScriptAttributes.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Loading/AsyncOperation.h"
#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/OrvexEngineBehaviourBindings.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ScriptAttributesTests
{
// Run for its effect: the environment is added during static initialisation, before the tests
// start.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::DefaultValueAttribute;
using OrvexEngine::NativeReference;

class ScriptAttributeObjects : public ::testing::Test
{
protected:
    static DefaultValueAttribute* Default(const char* text)
    {
        auto* attribute =
            static_cast<DefaultValueAttribute*>(Kestro::Object::New(Kestro::ClassOf<DefaultValueAttribute*>()));
        attribute->Ctor(text != nullptr ? Kestro::String::New(text) : nullptr);
        return attribute;
    }
    // Writes the pointer straight into the field, since NativeReference offers no constructor.
    static NativeReference* Reference(void* pointer)
    {
        auto* reference = static_cast<NativeReference*>(Kestro::Object::New(Kestro::ClassOf<NativeReference*>()));
        reference->m_Ptr.m_Value = pointer;
        return reference;
    }

    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};
};

TEST_F(ScriptAttributeObjects, DefaultValuesCompareAndHashByTheirValue)
{
    struct Case
    {
        const char* lhs;
        const char* rhs;
        bool equal;
    };
    // The mixed rows separate a missing value from the text "null".
    const Case cases[] = {
        {"TouchScreenKeyboardType.Default", "TouchScreenKeyboardType.Default", true},
        {"0", "1", false},
        {nullptr, nullptr, true},
        {nullptr, "null", false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases)
    {
        // The null checks are needed because a std::string cannot be built from a null pointer.
        SCOPED_TRACE(std::string(c.lhs != nullptr ? c.lhs : "(null)") + " / " + (c.rhs != nullptr ? c.rhs : "(null)"));
        DefaultValueAttribute* lhs = Default(c.lhs);
        DefaultValueAttribute* rhs = Default(c.rhs);
        EXPECT_EQ(c.equal, lhs->Equals(rhs));
        // Asked both ways, since equality has to be symmetric and the null branch looks at the
        // left side's value first.
        EXPECT_EQ(c.equal, rhs->Equals(lhs));
        if (c.equal && c.lhs != nullptr)
        {
            // The two sides hold separately made strings, so this passes by their characters and
            // not by their addresses.
            EXPECT_EQ(lhs->GetHashCode(), rhs->GetHashCode());
        }
    }
    // Another class is never equal; a null value hashes as the attribute itself.
    EXPECT_FALSE(Default("x")->Equals(Kestro::String::New("x")));
    EXPECT_FALSE(Default("x")->Equals(nullptr));
    DefaultValueAttribute* empty = Default(nullptr);
    EXPECT_EQ(OrvexEngine::IdentityHash(empty), empty->GetHashCode());
}

TEST_F(ScriptAttributeObjects, NativeReferencesAreEqualByTheirRecord)
{
    // The two integers lend distinct addresses; their values are not read.
    int record = 0;
    int other = 0;
    NativeReference* first = Reference(&record);
    NativeReference* second = Reference(&record);
    // Two separate objects, so the equalities below must come from the pointer they hold.
    ASSERT_NE(first, second);
    EXPECT_TRUE(NativeReference::op_Equality(first, second));
    EXPECT_TRUE(first->Equals(second));
    EXPECT_EQ(first->GetHashCode(), second->GetHashCode());
    EXPECT_FALSE(NativeReference::op_Equality(first, Reference(&other)));
    // A zero pointer stands for nothing: it equals null, a live one does not.
    EXPECT_TRUE(NativeReference::op_Equality(Reference(nullptr), nullptr));
    EXPECT_TRUE(NativeReference::op_Equality(nullptr, Reference(nullptr)));
    EXPECT_TRUE(NativeReference::op_Equality(nullptr, nullptr));
    EXPECT_FALSE(NativeReference::op_Equality(first, nullptr));
    EXPECT_TRUE(NativeReference::op_Inequality(nullptr, first));
    // Another class compares as null.
    EXPECT_FALSE(first->Equals(Kestro::String::New("record")));
    // The string is treated as null, and a zero pointer equals null, hence true.
    EXPECT_TRUE(Reference(nullptr)->Equals(Kestro::String::New("record")));
}

// An operation that keeps its priority, as the preload manager's do.
class PrioritisedOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return false; }
    // 0.25 is exact in binary, so the test can compare it with plain equality.
    float GetProgress() const override { return 0.25F; }
    int GetPriority() const override { return m_Priority; }
    void SetPriority(int priority) override { m_Priority = priority; }

private:
    // Starts at 3, a value no case below expects, so a set_priority that wrote nothing would show.
    int m_Priority = 3;
};

TEST_F(ScriptAttributeObjects, AnOperationsHandleRefusesANegativePriorityAndHoldsOneReference)
{
    auto* operation = ORVEX_NEW(PrioritisedOperation, kMemNewDelete)();
    auto* handle = static_cast<OrvexEngine::AsyncOperation*>(NewAsyncOperationHandle(*operation));
    ASSERT_NE(nullptr, handle);
    // One reference belongs to the test and one to the handle.
    EXPECT_EQ(2, operation->GetReferenceCount());
    EXPECT_FALSE(handle->get_isDone());
    EXPECT_EQ(0.25F, handle->get_progress());
    EXPECT_TRUE(handle->get_allowSceneActivation());

    struct Case
    {
        int set;
        int read;
        bool logged;
    };
    // Zero is the lowest value taken without an error; a negative one is logged and stored as 0.
    // The smallest int is written as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {{5, 5, false}, {-3, 0, true}, {0, 0, false}, {-2147483647 - 1, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        // A capture for each case keeps one case's expected error from covering another's.
        LogCapture log;
        if (c.logged)
            log.ExpectError("Priority can't be set to negative value");
        handle->set_priority(c.set);
        EXPECT_EQ(c.read, handle->get_priority());
    }

    // Dropping the handle's reference leaves the handle without one.
    handle->InternalDestroy();
    EXPECT_EQ(1, operation->GetReferenceCount());
    // The handle object outlives its reference, so a call on it raises an exception instead of
    // reaching the operation.
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { handle->get_isDone(); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ("NullReferenceException", raised->GetClass()->GetName());
    EXPECT_EQ("GetRef", raised->GetMessageUTF8());
    {
        // The negative value is refused before the missing record is found.
        LogCapture log;
        log.ExpectError("Priority can't be set to negative value");
        EXPECT_NE(nullptr, Kestro::CatchExceptions([&] { handle->set_priority(-1); }));
    }
    // A second destroy must not release again: the count stays at 1, the test's own reference.
    handle->InternalDestroy();
    EXPECT_EQ(1, operation->GetReferenceCount());
    // Gives up the last reference, so the operation must not be used after this.
    operation->Release();
}
} // namespace ScriptAttributesTests
