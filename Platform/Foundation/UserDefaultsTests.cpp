#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(UserDefaults, WritesAtomicallyAndReadsBackEveryTypeAndADamagedFileLineByLine)
{
    char name[] = "/tmp/orvex-defaults-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    const std::string path = std::string(name) + "/Preferences/app.userdefaults";
    {
        UserDefaults defaults(path);
        defaults.SetInteger("int", -9000000000LL);
        defaults.SetBool("bool", true);
        defaults.SetDouble("double", 0.1);
        defaults.SetFloat("float", 1.5f);
        defaults.SetString("text\twith\nbreaks\\", "value\r\n\\t");
        defaults.SetString("gone", "x");
        defaults.Remove("gone");
        ASSERT_TRUE(defaults.Synchronize());
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    {
        UserDefaults defaults(path);
        EXPECT_EQ(-9000000000LL, defaults.ValueForKey("int")->integer);
        EXPECT_EQ('q', defaults.ValueForKey("int")->objCType);
        EXPECT_EQ('c', defaults.ValueForKey("bool")->objCType);
        EXPECT_EQ(1, defaults.ValueForKey("bool")->integer);
        EXPECT_EQ(0.1, defaults.ValueForKey("double")->real);
        EXPECT_EQ('f', defaults.ValueForKey("float")->objCType);
        EXPECT_EQ("value\r\n\\t", defaults.ValueForKey("text\twith\nbreaks\\")->text);
        EXPECT_FALSE(defaults.ValueForKey("gone").has_value());
    }
    // Damage: a line cut short, an unknown type, a bad escape. The good lines stay.
    {
        std::ofstream file(path, std::ios::app);
        file << "q broken\t12x\nz odd\t1\ns bad\tx\\q\ns fine\tyes\nq half";
    }
    UserDefaults damaged(path);
    EXPECT_EQ("yes", damaged.ValueForKey("fine")->text);
    EXPECT_FALSE(damaged.ValueForKey("broken").has_value());
    EXPECT_FALSE(damaged.ValueForKey("odd").has_value());
    EXPECT_FALSE(damaged.ValueForKey("bad").has_value());
    EXPECT_EQ(1, damaged.ValueForKey("bool")->integer);

    UserDefaults memoryOnly("");
    memoryOnly.SetInteger("a", 1);
    EXPECT_FALSE(memoryOnly.Synchronize());
    EXPECT_EQ(1, memoryOnly.ValueForKey("a")->integer);
    std::filesystem::remove_all(name);
}
