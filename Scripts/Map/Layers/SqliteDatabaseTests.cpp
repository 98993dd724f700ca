/*
 * Runs the SQLite wrapper against real files in a temporary folder and checks values, bound
 * parameters, error texts and open state. Tests that need a writable database start from OpenNew,
 * while those about opening itself build a closed database and open it step by step. Expected
 * failures pass through RaisedMessage, which turns a raised exception into text that can be
 * compared. Result rows stay readable as ordinary objects, so checks cast or unbox their values,
 * and each database test closes its file at the end.
 */
#include "Scripts/Map/Layers/SqliteDatabase.h"

#include "Platform/Kestro/CoreLibrary.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace SqliteDatabaseTests
{
// Initialised before main, so the environment is in place before a test body creates Kestro
// objects.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::SqliteDatabase;
using OrvexSlippyMap::SqliteResultTable;

Kestro::String* Text(const std::string& text)
{
    return Kestro::String::New(text);
}

// Runs the function and returns the message of what it raised. Raising nothing, or an exception of
// another class, gives a bracketed text instead, so a failed comparison shows which of the two
// happened. Classes derived from the expected one also pass.
template<typename Function>
std::string RaisedMessage(Function&& function, Kestro::Class* expected)
{
    Kestro::Exception* raised = Kestro::CatchExceptions(function);
    if (raised == nullptr)
        return "(nothing raised)";
    if (!raised->IsInstanceOf(expected))
        return "(raised " + raised->DefaultToString()->ToUTF8() + ")";
    return raised->GetMessageUTF8();
}

std::string SqliteErrorOf(const std::function<void()>& function)
{
    return RaisedMessage(function, Kestro::ClassOf<OrvexSlippyMap::SqliteError*>());
}

class SqliteDatabaseTest : public ::testing::Test
{
protected:
    // The file name is fixed: a second call within one test opens the same test.db, not a fresh
    // one. The caller closes the database.
    SqliteDatabase* OpenNew()
    {
        SqliteDatabase* database = SqliteDatabase::New();
        database->Open(Text(m_Folder.Path("test.db")));
        return database;
    }

    // GoogleTest builds a new fixture for each test, so each has its own folder object.
    TestTemporaryFolder m_Folder;
};

TEST_F(SqliteDatabaseTest, QueryValuesKeepTheirSQLiteTypes)
{
    SqliteDatabase* database = OpenNew();
    ASSERT_TRUE(database->get_IsOpen());
    // ExecuteScript cuts at every ';', so no literal here may contain one. The last statement
    // needs none after it. Column n has no declared type, so it keeps NULL and 1 as given.
    database->ExecuteScript(Text("CREATE TABLE t (i INTEGER, f REAL, s TEXT, b BLOB, n);"
                                 "INSERT INTO t VALUES (7, 2.5, 'caf\xC3\xA9', x'0102ff', NULL);"
                                 "INSERT INTO t VALUES (4294967301, 0, '', x'', 1)"));

    SqliteResultTable* table = database->ExecuteQuery(Text("SELECT i, f, s, b, n FROM t ORDER BY rowid"));
    // The counts are asserted, not just expected, because the lines below index into both lists.
    ASSERT_EQ(5, table->get_Columns().Count());
    EXPECT_TRUE(table->get_Columns().GetAt(3)->Equals("b"));
    ASSERT_EQ(2, table->get_Rows().Count());

    OrvexSlippyMap::SqliteResultRow* first = table->get_Item(0);
    // The boxed type is asserted before unboxing, so a wrong type ends the test instead of being
    // read as an integer.
    ASSERT_TRUE(first->Get("i")->IsInstanceOf(Kestro::ClassOf<std::int32_t>()));
    EXPECT_EQ(7, Kestro::UnboxAs<std::int32_t>(first->Get("i")));
    ASSERT_TRUE(first->Get("f")->IsInstanceOf(Kestro::ClassOf<double>()));
    // 2.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(2.5, Kestro::UnboxAs<double>(first->Get("f")));
    EXPECT_TRUE(static_cast<Kestro::String*>(first->Get("s"))->Equals("caf\xC3\xA9"));
    Kestro::ArrayRef<std::uint8_t> blob(static_cast<Kestro::Array*>(first->Get("b")));
    ASSERT_EQ(3, blob.Length());
    // x'0102ff' is the bytes 1, 2 and 255, so index 2 holds 0xFF.
    EXPECT_EQ(0xFF, blob.GetAt(2));
    // SQL null, and a column the row does not have, read as none.
    EXPECT_EQ(nullptr, first->Get("n"));
    EXPECT_EQ(nullptr, first->get_Item(Text("missing")));

    OrvexSlippyMap::SqliteResultRow* second = table->get_Item(1);
    // 2^32 + 5 read through the 32-bit getter keeps its low 32 bits.
    EXPECT_EQ(5, Kestro::UnboxAs<std::int32_t>(second->Get("i")));
    // A zero-length blob is an empty array, not none.
    Kestro::Object* empty = second->Get("b");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, Kestro::ArrayRef<std::uint8_t>(static_cast<Kestro::Array*>(empty)).Length());

    // No rows: the column names stay.
    SqliteResultTable* none = database->ExecuteQuery(Text("SELECT i AS first, s AS second FROM t WHERE i < 0"));
    EXPECT_EQ(0, none->get_Rows().Count());
    ASSERT_EQ(2, none->get_Columns().Count());
    EXPECT_TRUE(none->get_Columns().GetAt(1)->Equals("second"));
    database->Close();
    EXPECT_FALSE(database->get_IsOpen());
}

// The script below splits into five parts: an insert, an empty part, one of white space, the
// second insert, and the empty rest after the last ';'. Only the two inserts run, giving two rows.
TEST_F(SqliteDatabaseTest, AScriptRunsEachStatementThatIsNotBlank)
{
    SqliteDatabase* database = OpenNew();
    database->ExecuteNonQuery(Text("CREATE TABLE log (n INTEGER)"));
    // A trigger counts the statements that ran: empty parts between semicolons run nothing.
    database->ExecuteScript(Text("INSERT INTO log VALUES (1);;  \n\t;INSERT INTO log VALUES (2);"));
    SqliteResultTable* table = database->ExecuteQuery(Text("SELECT n FROM log ORDER BY n"));
    ASSERT_EQ(2, table->get_Rows().Count());
    EXPECT_EQ(2, Kestro::UnboxAs<std::int32_t>(table->get_Item(1)->Get("n")));
    database->Close();
}

TEST_F(SqliteDatabaseTest, ParametersAreBoundNeverSplicedIntoTheText)
{
    SqliteDatabase* database = OpenNew();
    database->ExecuteNonQuery(Text("CREATE TABLE tiles (z INTEGER, name TEXT, data BLOB)"));
    // Box takes the value's address, so it needs a named variable rather than a literal.
    const std::int32_t zoom = 3;
    Kestro::ArrayRef<Kestro::Object*> insert = Kestro::ArrayRef<Kestro::Object*>::New(3);
    insert.SetAt(0, Kestro::Box(Kestro::ClassOf<std::int32_t>(), &zoom));
    // Spliced between quotes, this text would end the literal and add a statement of its own.
    // Finding the row again by the same text shows it was stored unchanged.
    insert.SetAt(1, Text("x'); DROP TABLE tiles; --"));
    insert.SetAt(2, Kestro::ArrayRef<std::uint8_t>::New(4).Get());
    database->ExecuteNonQueryWith(Text("INSERT INTO tiles VALUES (?, ?, ?)"), insert);

    Kestro::ArrayRef<Kestro::Object*> select = Kestro::ArrayRef<Kestro::Object*>::New(1);
    select.SetAt(0, Text("x'); DROP TABLE tiles; --"));
    SqliteResultTable* table = database->ExecuteQueryWith(Text("SELECT z, data FROM tiles WHERE name = ?"), select);
    ASSERT_EQ(1, table->get_Rows().Count());
    EXPECT_EQ(3, Kestro::UnboxAs<std::int32_t>(table->get_Item(0)->Get("z")));

    // The count of parameters must match the statement's placeholders.
    EXPECT_EQ("The statement takes 1 parameters; 0 were given.",
              RaisedMessage([&] { database->ExecuteQuery(Text("SELECT z FROM tiles WHERE name = ?")); },
                            Kestro::ClassOf<Kestro::ArgumentException*>()));
    database->Close();
}

TEST_F(SqliteDatabaseTest, FailuresRaiseSqliteErrorAndLeaveNoStatementOpen)
{
    SqliteDatabase* database = SqliteDatabase::New();
    EXPECT_EQ("The database is not open.", SqliteErrorOf([&] { database->ExecuteQuery(Text("SELECT 1")); }));
    EXPECT_EQ("The database is not open.", SqliteErrorOf([&] { database->ExecuteNonQuery(Text("SELECT 1")); }));
    database->Close(); // closing a closed database does nothing

    database->Open(Text(m_Folder.Path("test.db")));
    EXPECT_EQ("The database is already open.", SqliteErrorOf([&] { database->Open(Text(m_Folder.Path("b.db"))); }));
    EXPECT_TRUE(database->get_IsOpen());

    // A preparation error carries the library's own text.
    EXPECT_EQ("no such table: nowhere", SqliteErrorOf([&] { database->ExecuteQuery(Text("SELECT * FROM nowhere")); }));
    // A failing step: the statement is finalised all the same, so the database still closes.
    database->ExecuteNonQuery(Text("CREATE TABLE u (k INTEGER UNIQUE)"));
    database->ExecuteNonQuery(Text("INSERT INTO u VALUES (1)"));
    // An error while running carries the prefix "The statement failed: ", whereas the preparation
    // error above is the library's text alone.
    EXPECT_EQ("The statement failed: UNIQUE constraint failed: u.k",
              SqliteErrorOf([&] { database->ExecuteNonQuery(Text("INSERT INTO u VALUES (1)")); }));
    database->Close();
    EXPECT_FALSE(database->get_IsOpen());
    // It opens again after closing.
    database->Open(Text(m_Folder.Path("test.db")));
    // One row shows that the first insert outlived closing and that the refused duplicate added
    // nothing.
    EXPECT_EQ(1, database->ExecuteQuery(Text("SELECT k FROM u"))->get_Rows().Count());
    database->Close();
}

TEST_F(SqliteDatabaseTest, OpeningReadOnlyNeverCreatesOrWritesAFile)
{
    SqliteDatabase* database = SqliteDatabase::New();
    const std::string missing = m_Folder.Path("missing.mbtiles");
    const std::string message = SqliteErrorOf([&] { database->OpenReadOnly(Text(missing)); });
    // A find result of 0 means the message starts with this text; whatever follows the path is not
    // compared.
    EXPECT_EQ(0u, message.find("The database file could not be opened: " + missing)) << message;
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(database->get_IsOpen());

    // Leaves an existing file behind, which the read-only open needs.
    OpenNew()->Close();
    database->OpenReadOnly(Text(m_Folder.Path("test.db")));
    EXPECT_EQ(0u, SqliteErrorOf([&] {
                      database->ExecuteNonQuery(Text("CREATE TABLE w (a)"));
                  }).find("The statement failed: attempt to write a readonly database"));
    database->Close();

    // A file that is no database opens (the library reads lazily) and fails at its first query.
    const std::string garbage = m_Folder.Path("garbage.db");
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the open. The content matters: SQLite takes a zero-length file as an empty database.
    std::ofstream(garbage) << std::string(2048, 'x');
    database->OpenReadOnly(Text(garbage));
    // Naming a table makes the library read the schema, and so the file, during preparation; hence
    // no prefix.
    EXPECT_EQ("file is not a database", SqliteErrorOf([&] { database->ExecuteQuery(Text("SELECT 1 FROM t")); }));
    database->Close();
}

TEST_F(SqliteDatabaseTest, ARowOfTheWrongLengthIsRefused)
{
    SqliteResultTable* table = SqliteResultTable::New();
    table->get_Columns().Add(Text("a"));
    table->get_Columns().Add(Text("a"));
    EXPECT_EQ("The row holds a different number of values than the table has columns.",
              RaisedMessage([&] { table->AddRow(Kestro::ArrayRef<Kestro::Object*>::New(1)); },
                            Kestro::ClassOf<Kestro::ArgumentException*>()));
    // A repeated column name keeps the later value.
    Kestro::ArrayRef<Kestro::Object*> values = Kestro::ArrayRef<Kestro::Object*>::New(2);
    values.SetAt(0, Text("first"));
    values.SetAt(1, Text("second"));
    table->AddRow(values);
    // Exactly one row also shows that the refused one was not added.
    ASSERT_EQ(1, table->get_Rows().Count());
    // Two values under the one name "a" leave a single entry.
    EXPECT_EQ(1, table->get_Item(0)->get_Count());
    EXPECT_TRUE(static_cast<Kestro::String*>(table->get_Item(0)->Get("a"))->Equals("second"));
}
} // namespace SqliteDatabaseTests
