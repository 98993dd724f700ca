#include "Runtime/Core/Kernel/Startup/CallbackArray.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string s_CallbackCalls;

template<char Name>
void RecordCallback(int)
{
    s_CallbackCalls += Name;
}

void Noop(int) {}
}

class CallbackArrayTest : public ::testing::Test
{
protected:
    void SetUp() override { s_CallbackCalls.clear(); }

    std::string Run()
    {
        s_CallbackCalls.clear();
        m_Array.Invoke(0);
        return s_CallbackCalls;
    }

    CallbackArray<int> m_Array;
};

TEST_F(CallbackArrayTest, UnregisterKeepsTheOrderOfTheOthers)
{
    m_Array.Register(&RecordCallback<'a'>);
    m_Array.Register(&RecordCallback<'b'>);
    m_Array.Register(&RecordCallback<'c'>);
    EXPECT_EQ("abc", Run());
    m_Array.Unregister(&RecordCallback<'b'>);
    EXPECT_EQ("ac", Run());
    m_Array.Unregister(&RecordCallback<'z'>); // absent: no change
    EXPECT_EQ("ac", Run());

    // Only the first of two equal entries goes.
    m_Array.Register(&RecordCallback<'a'>);
    m_Array.Unregister(&RecordCallback<'a'>);
    EXPECT_EQ("ca", Run());
}

TEST_F(CallbackArrayTest, A65thRegistrationIsRefusedWithAnError)
{
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(m_Array.Register(&Noop));
    LogCapture log;
    log.ExpectError("Callback registration failed. Increase kMaxCallback.");
    EXPECT_FALSE(m_Array.Register(&RecordCallback<'x'>));
    EXPECT_EQ(64u, m_Array.GetCount());
    EXPECT_EQ("", Run());
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(LogType_Error, log.Entries()[0].type);

    // A freed slot can be used again.
    m_Array.Unregister(&Noop);
    EXPECT_TRUE(m_Array.Register(&RecordCallback<'x'>));
    EXPECT_EQ("x", Run());
}

TEST_F(CallbackArrayTest, FunctionsRegisteredWhileRunningRunInTheSamePass)
{
    static CallbackArray<int>* s_Array;
    s_Array = &m_Array;
    m_Array.Register([](int) {
        s_CallbackCalls += 'r';
        s_Array->Register(&RecordCallback<'n'>);
    });
    EXPECT_EQ("rn", Run());
    EXPECT_FALSE(m_Array.Register(nullptr));
}
