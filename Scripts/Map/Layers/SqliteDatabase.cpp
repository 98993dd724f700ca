/*
 * Runs SQL through SQLite for managed callers and gives results back as tables of boxed values.
 * The library is loaded at first use, and each function is bound by name when it is first called,
 * through objects that hide the C functions of the same name. An execute call requires an open
 * database, prepares a Statement, binds its parameters, steps it and finalises it; SQLite's
 * failures come out as SqliteError. Connections opened with OpenReadOnly also have bounds on work
 * and value size, and results of read-only databases are bounded in rows and bytes. The work
 * counter belongs to the thread and starts afresh with each Statement.
 */
#include "Scripts/Map/Layers/SqliteDatabase.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Scripts/Map/MapImage.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

KESTRO_CLASS(OrvexSlippyMap::SqliteError, Kestro::Exception, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "SqliteError")
{
    c.Flags(Kestro::kClassPublic | Kestro::kClassSerializable);
}

KESTRO_CLASS(OrvexSlippyMap::SqliteResultRow, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "SqliteResultRow")
{
    using Row = OrvexSlippyMap::SqliteResultRow;
    c.Field("m_Names", &Row::m_Names, Kestro::kFieldPrivate);
    c.Field("m_Values", &Row::m_Values, Kestro::kFieldPrivate);
    c.Constructor<&Row::Ctor>();
    c.Method<&Row::get_Item>("get_Item");
    c.Method<&Row::set_Item>("set_Item");
    c.Method<&Row::get_Count>("get_Count");
}

KESTRO_CLASS(OrvexSlippyMap::SqliteResultTable, Kestro::Object, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "SqliteResultTable")
{
    using Table = OrvexSlippyMap::SqliteResultTable;
    c.Field("m_Columns", &Table::m_Columns, Kestro::kFieldPrivate);
    c.Field("m_Rows", &Table::m_Rows, Kestro::kFieldPrivate);
    c.Constructor<&Table::Ctor>();
    c.Method<&Table::get_Columns>("get_Columns");
    c.Method<&Table::set_Columns>("set_Columns");
    c.Method<&Table::get_Rows>("get_Rows");
    c.Method<&Table::set_Rows>("set_Rows");
    c.Method<&Table::get_Item>("get_Item");
    c.Method<&Table::AddRow>("AddRow");
}

KESTRO_CLASS(OrvexSlippyMap::SqliteDatabase, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "SqliteDatabase")
{
    using Database = OrvexSlippyMap::SqliteDatabase;
    c.Field("handle", &Database::m_Handle, Kestro::kFieldPrivate);
    c.Field("isOpen", &Database::m_IsOpen, Kestro::kFieldPrivate);
    c.Constructor<&Database::Ctor>();
    c.Method<&Database::get_IsOpen>("get_IsOpen");
    c.Method<&Database::set_IsOpen>("set_IsOpen");
    c.Method<&Database::Open>("Open");
    c.Method<&Database::OpenReadOnly>("OpenReadOnly");
    c.Method<&Database::Close>("Close");
    c.Method<&Database::ExecuteNonQuery>("ExecuteNonQuery");
    c.Method<&Database::ExecuteNonQueryWith>("ExecuteNonQueryWith");
    c.Method<&Database::ExecuteQuery>("ExecuteQuery");
    c.Method<&Database::ExecuteQueryWith>("ExecuteQueryWith");
    c.Method<&Database::ExecuteScript>("ExecuteScript");
    // Lets a database that was dropped while open still release its connection when it is
    // collected.
    c.Finalizer<&Database::Finalize>();
}

namespace OrvexSlippyMap
{
namespace SqliteDatabaseImpl
{
constexpr const char kLibraryName[] = "libsqlite3.so.0";

// The messages of the database's errors.
constexpr const char kAlreadyOpen[] = "The database is already open.";
constexpr const char kOpenFailed[] = "The database file could not be opened: ";
constexpr const char kNotOpen[] = "The database is not open.";
constexpr const char kStepFailed[] = "The statement failed: ";
constexpr const char kFinalizeFailed[] = "The statement could not be finalised: ";
constexpr const char kCloseFailed[] = "The database could not be closed: ";
constexpr const char kRowLength[] = "The row holds a different number of values than the table has columns.";
constexpr const char kTooMuchWork[] = "The statement did more work than a read-only database is allowed.";
constexpr const char kResultTooLarge[] = "The result is larger than a read-only database is allowed to give.";

// A database opened read-only is a file from elsewhere, and its schema is its maker's: a view can
// compute without end or produce values of any size. Its statements are held to these bounds: a
// statement stops after kReadOnlyStepBudget progress calls of kReadOnlyProgressPeriod virtual
// machine steps each (a lookup through an index takes hundreds, a scan of a table of a hundred
// thousand tiles one or two million), no value is longer than kReadOnlyMaxValueBytes, and a result
// holds at most kReadOnlyMaxRows rows and kReadOnlyMaxResultBytes of values (each value counting
// kResultValueOverhead bytes besides its text or bytes).
constexpr int kReadOnlyProgressPeriod = 1000;
// 5000 calls at 1000 steps each allow about five million virtual machine steps for a statement.
constexpr int kReadOnlyStepBudget = 5000;
constexpr std::int32_t kReadOnlyMaxRows = 10000;
constexpr int kReadOnlyMaxValueBytes = 16 * 1024 * 1024;
constexpr std::int64_t kReadOnlyMaxResultBytes = 64 * 1024 * 1024;
// Charges for values that carry no bytes of their own, such as nulls and numbers. At 32 bytes
// each, 64 MiB admits at most 2097152 values, however small they are.
constexpr std::int64_t kResultValueOverhead = 32;

// The library, loaded once; null (with the reason kept) when it cannot be loaded.
struct LoadedLibrary
{
    void* handle = nullptr;
    std::string error;
};

const LoadedLibrary& Library()
{
    static std::once_flag s_Once;
    static LoadedLibrary s_Library;
    // Runs once even when threads race for it. A failed load is remembered too, so later calls
    // report the same reason without trying again.
    std::call_once(s_Once, [] {
        // RTLD_NOW makes unresolved symbols fail here and not in the middle of a query; RTLD_LOCAL
        // keeps the library's symbols from serving libraries loaded later. The handle is not
        // closed in this code, so bound addresses stay valid.
        s_Library.handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (s_Library.handle == nullptr)
        {
            // dlerror may return null, and its text can be replaced by a later dl call, so it is
            // copied at once.
            const char* reason = dlerror();
            s_Library.error = reason != nullptr ? reason : "unknown reason";
        }
    });
    return s_Library;
}

// One entry point, bound by name when first called; a missing library or entry point raises the
// runtime's binding error naming it.
template<typename Function>
class EntryPoint
{
public:
    // Being constexpr, this lets the objects below be initialised at compile time, so they can be
    // used even while other static objects are still being set up. The name is kept as a pointer
    // and must outlive the object, as the macro's string literals do.
    explicit constexpr EntryPoint(const char* name) : m_Name(name) {}

    template<typename... A>
    auto operator()(A... arguments)
    {
        return Resolve()(arguments...);
    }

private:
    Function Resolve()
    {
        // Two threads may both find null and bind at the same time. Both store the same address,
        // so no lock is needed.
        void* bound = m_Bound.load(std::memory_order_acquire);
        if (bound == nullptr)
        {
            const LoadedLibrary& library = Library();
            if (library.handle == nullptr)
                Kestro::Raise<Kestro::MissingMethodException>(std::string("Unable to load '") + kLibraryName +
                                                              "' for the entry point '" + m_Name +
                                                              "': " + library.error);
            bound = dlsym(library.handle, m_Name);
            // A name that is not found leaves m_Bound null, so each further call looks again and
            // raises again.
            if (bound == nullptr)
                Kestro::Raise<Kestro::MissingMethodException>(std::string("Unable to find an entry point named '") +
                                                              m_Name + "' in '" + kLibraryName + "'.");
            m_Bound.store(bound, std::memory_order_release);
        }
        return reinterpret_cast<Function>(bound);
    }

    const char* m_Name;
    std::atomic<void*> m_Bound{nullptr};
};

// Inside this namespace the object hides the C function, so a plain call such as sqlite3_step(...)
// goes through EntryPoint. The header's declaration is used only within decltype, which gives the
// exact signature without making the program link against SQLite.
#define ORVEX_SQLITE_ENTRY(name) EntryPoint<decltype(&::name)> name(#name)
ORVEX_SQLITE_ENTRY(sqlite3_open_v2);
ORVEX_SQLITE_ENTRY(sqlite3_close_v2);
ORVEX_SQLITE_ENTRY(sqlite3_prepare_v2);
ORVEX_SQLITE_ENTRY(sqlite3_step);
ORVEX_SQLITE_ENTRY(sqlite3_finalize);
ORVEX_SQLITE_ENTRY(sqlite3_errmsg);
ORVEX_SQLITE_ENTRY(sqlite3_column_count);
ORVEX_SQLITE_ENTRY(sqlite3_column_name);
ORVEX_SQLITE_ENTRY(sqlite3_column_type);
ORVEX_SQLITE_ENTRY(sqlite3_column_int);
ORVEX_SQLITE_ENTRY(sqlite3_column_text);
ORVEX_SQLITE_ENTRY(sqlite3_column_double);
ORVEX_SQLITE_ENTRY(sqlite3_column_blob);
ORVEX_SQLITE_ENTRY(sqlite3_column_bytes);
ORVEX_SQLITE_ENTRY(sqlite3_bind_parameter_count);
ORVEX_SQLITE_ENTRY(sqlite3_bind_null);
ORVEX_SQLITE_ENTRY(sqlite3_bind_int);
ORVEX_SQLITE_ENTRY(sqlite3_bind_int64);
ORVEX_SQLITE_ENTRY(sqlite3_bind_double);
ORVEX_SQLITE_ENTRY(sqlite3_bind_text);
ORVEX_SQLITE_ENTRY(sqlite3_bind_blob);
ORVEX_SQLITE_ENTRY(sqlite3_bind_zeroblob);
ORVEX_SQLITE_ENTRY(sqlite3_limit);
ORVEX_SQLITE_ENTRY(sqlite3_progress_handler);
ORVEX_SQLITE_ENTRY(sqlite3_db_readonly);
ORVEX_SQLITE_ENTRY(sqlite3_db_config);
#undef ORVEX_SQLITE_ENTRY

[[noreturn]] void RaiseSqlite(const std::string& message)
{
    Kestro::Raise<SqliteError>(message);
}

// Copies the connection's latest message, so it must be called before another call on that
// connection replaces it. A null connection gives "unknown error".
std::string ErrorText(sqlite3* database)
{
    const char* text = database != nullptr ? sqlite3_errmsg(database) : nullptr;
    return text != nullptr ? text : "unknown error";
}

// The progress calls left to the statement running on this thread (statements run on their
// caller's thread, one at a time).
thread_local int t_StepsLeft = 0;

// A non-zero answer makes SQLite interrupt the statement. From a budget of 5000, the 5000th call
// still brings the counter to 0 and goes on; the 5001st makes it -1 and stops the statement.
int CountProgress(void*)
{
    return --t_StepsLeft < 0 ? 1 : 0;
}

// Asks the connection, not the flags it was opened with. SQLite can open a write-protected file
// read-only although read-write was requested, and its results are then bounded as well.
bool IsReadOnly(sqlite3* database)
{
    return sqlite3_db_readonly(database, "main") == 1;
}

sqlite3* HandleOf(SqliteDatabase* database)
{
    return static_cast<sqlite3*>(database->m_Handle.m_Value);
}

// A prepared statement, finalised when the call that prepared it leaves, whichever way it leaves.
class Statement
{
public:
    Statement(sqlite3* database, const std::string& sql) : m_Database(database)
    {
        // Restarts the count, so the work of the thread's previous statement is not charged to
        // this one.
        t_StepsLeft = kReadOnlyStepBudget;
        // The null last argument drops SQLite's pointer to the rest of the text: only the first
        // statement in sql is prepared, and text after it is not run.
        if (sqlite3_prepare_v2(database, sql.c_str(), static_cast<int>(sql.size()), &m_Statement, nullptr) != SQLITE_OK)
        {
            const std::string message = ErrorText(database);
            // The destructor does not run when the constructor raises, so the statement is
            // released here. The message was copied first because this call may change it.
            sqlite3_finalize(m_Statement);
            m_Statement = nullptr;
            RaiseSqlite(message);
        }
    }
    ~Statement()
    {
        // The result is ignored: the destructor may be running while an exception is leaving, and
        // raising a second one would end the program.
        if (m_Statement != nullptr)
            sqlite3_finalize(m_Statement);
    }
    // A copy would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Get() const { return m_Statement; }

    // Finalises at the end of a call that went well; a failure raises.
    void Finish()
    {
        sqlite3_stmt* statement = m_Statement;
        // Cleared before finalising, so the destructor does not finalise again if this raises.
        m_Statement = nullptr;
        if (statement != nullptr && sqlite3_finalize(statement) != SQLITE_OK)
            RaiseSqlite(kFinalizeFailed + ErrorText(m_Database));
    }

    // A step that is neither a row nor the end: raises with the library's text (the statement is
    // finalised as the exception leaves).
    [[noreturn]] void RaiseStepFailed() const
    {
        // The counter falls below zero only when CountProgress has stopped the statement, and the
        // message then names the limit instead of SQLite's general text for an interruption.
        RaiseSqlite(t_StepsLeft < 0 ? std::string(kTooMuchWork) : kStepFailed + ErrorText(m_Database));
    }

    void Bind(Kestro::ArrayRef<Kestro::Object*> parameters)
    {
        // The counts must match exactly, and a null array counts as none. SQLite reports the
        // highest parameter number, so a statement whose only parameter is ?3 expects three
        // values.
        const int expected = sqlite3_bind_parameter_count(m_Statement);
        const int given = parameters ? parameters.Length() : 0;
        if (given != expected)
            Kestro::Raise<Kestro::ArgumentException>("The statement takes " + std::to_string(expected) +
                                                     " parameters; " + std::to_string(given) + " were given.");
        // SQLite numbers parameters from 1, the array from 0.
        for (int i = 0; i < given; ++i)
            BindOne(i + 1, parameters.GetAt(i));
    }

private:
    void BindOne(int index, Kestro::Object* value)
    {
        int result = SQLITE_OK;
        // The class is compared exactly, with no conversion from related types: a boxed 16-bit
        // integer, for one, is refused at the end of the chain.
        Kestro::Class* klass = value != nullptr ? value->GetClass() : nullptr;
        if (value == nullptr)
            result = sqlite3_bind_null(m_Statement, index);
        else if (klass == Kestro::ClassOf<std::int32_t>())
            result = sqlite3_bind_int(m_Statement, index, Kestro::UnboxAs<std::int32_t>(value));
        else if (klass == Kestro::ClassOf<std::int64_t>())
            result = sqlite3_bind_int64(m_Statement, index, Kestro::UnboxAs<std::int64_t>(value));
        else if (klass == Kestro::ClassOf<bool>())
            result = sqlite3_bind_int(m_Statement, index, Kestro::UnboxAs<bool>(value) ? 1 : 0);
        else if (klass == Kestro::ClassOf<double>())
            result = sqlite3_bind_double(m_Statement, index, Kestro::UnboxAs<double>(value));
        else if (klass == Kestro::ClassOf<float>())
            result = sqlite3_bind_double(m_Statement, index, Kestro::UnboxAs<float>(value));
        else if (klass == Kestro::ClassOf<Kestro::String*>())
        {
            const std::string text = static_cast<Kestro::String*>(value)->ToUTF8();
            // SQLITE_TRANSIENT makes SQLite take its own copy; text is destroyed at the end of
            // this block, before the statement is stepped.
            result =
                sqlite3_bind_text(m_Statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        else if (klass == Kestro::ClassOf<Kestro::ArrayRef<std::uint8_t>>())
        {
            Kestro::ArrayRef<std::uint8_t> bytes(static_cast<Kestro::Array*>(value));
            // An empty array is bound as a blob of length zero. sqlite3_bind_blob with a null
            // pointer would store NULL instead.
            result = bytes.Length() == 0
                         ? sqlite3_bind_zeroblob(m_Statement, index, 0)
                         : sqlite3_bind_blob(m_Statement, index, bytes.Data(), bytes.Length(), SQLITE_TRANSIENT);
        }
        else
            Kestro::Raise<Kestro::ArgumentException>("Parameter " + std::to_string(index) +
                                                     " is of a type that cannot be bound.");
        // Checks the outcome for all the types above, for example a text longer than the
        // connection's length limit.
        if (result != SQLITE_OK)
            RaiseSqlite(kStepFailed + ErrorText(m_Database));
    }

    sqlite3* m_Database;
    sqlite3_stmt* m_Statement = nullptr;
};

std::string PathText(Kestro::String* path)
{
    if (path == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("path");
    std::string text = path->ToUTF8();
    // The path is passed on as a C string, which would end at the first null character and so name
    // a different file.
    if (text.find('\0') != std::string::npos)
        Kestro::Raise<Kestro::ArgumentException>("The path holds a null character.");
    return text;
}

std::string SqlText(Kestro::String* sql)
{
    if (sql == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("sql");
    return sql->ToUTF8();
}

sqlite3* RequireOpen(SqliteDatabase* database)
{
    // The handle is tested as well as the flag, since the flag can also be set through set_IsOpen.
    if (!database->m_IsOpen || HandleOf(database) == nullptr)
        RaiseSqlite(kNotOpen);
    return HandleOf(database);
}

Kestro::Object* ColumnValue(sqlite3_stmt* statement, int column)
{
    // The type is that of the value in this row, not of the column as declared; SQLite lets it
    // differ from row to row.
    switch (sqlite3_column_type(statement, column))
    {
        // For example, a stored 4294967297, which is 2^32 + 1, comes out as 1.
        case SQLITE_INTEGER:
            // Read as SQLite's 32-bit integer: wider values keep their low 32 bits.
            return Kestro::BoxInt32(sqlite3_column_int(statement, column));
        case SQLITE_FLOAT:
        {
            const double value = sqlite3_column_double(statement, column);
            return Kestro::Box(Kestro::ClassOf<double>(), &value);
        }
        case SQLITE_TEXT:
        {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            // Asked after the text, so it counts the bytes of the UTF-8 form. Using this length
            // also keeps null characters inside the text.
            const int length = sqlite3_column_bytes(statement, column);
            return Kestro::String::New(std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0));
        }
        case SQLITE_BLOB:
        {
            // The blob first, then its length (the library's order of conversions).
            const void* data = sqlite3_column_blob(statement, column);
            const int length = sqlite3_column_bytes(statement, column);
            Kestro::ArrayRef<std::uint8_t> bytes = Kestro::ArrayRef<std::uint8_t>::New(length);
            // For an empty blob the library gives a null pointer, and the new array simply stays
            // empty.
            if (length > 0 && data != nullptr)
                std::memcpy(bytes.Data(), data, static_cast<std::size_t>(length));
            return bytes.Get();
        }
        // A database NULL becomes a null object.
        default: return nullptr;
    }
}

void RunNonQuery(SqliteDatabase* database, const std::string& sql, Kestro::ArrayRef<Kestro::Object*> parameters)
{
    sqlite3* handle = RequireOpen(database);
    Statement statement(handle, sql);
    statement.Bind(parameters);
    // Expects to finish in a single step. A statement that gives a row, such as a SELECT that
    // finds something, is not done after it and raises.
    if (sqlite3_step(statement.Get()) != SQLITE_DONE)
        statement.RaiseStepFailed();
    statement.Finish();
}

SqliteResultTable* RunQuery(SqliteDatabase* database, Kestro::String* sql, Kestro::ArrayRef<Kestro::Object*> parameters)
{
    sqlite3* handle = RequireOpen(database);
    Statement statement(handle, SqlText(sql));
    statement.Bind(parameters);
    // Zero for a statement that returns no columns, such as an INSERT. It still runs in the loop
    // below and gives a table without columns or rows.
    const int columns = sqlite3_column_count(statement.Get());
    const bool bounded = IsReadOnly(handle);
    std::int64_t resultBytes = 0;
    SqliteResultTable* table = SqliteResultTable::New();
    for (int i = 0; i < columns; ++i)
    {
        const char* name = sqlite3_column_name(statement.Get(), i);
        table->m_Columns.Add(Kestro::String::New(name != nullptr ? name : ""));
    }
    for (;;)
    {
        const int step = sqlite3_step(statement.Get());
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            statement.RaiseStepFailed();
        Kestro::ArrayRef<Kestro::Object*> values = Kestro::ArrayRef<Kestro::Object*>::New(columns);
        for (int i = 0; i < columns; ++i)
        {
            // Read before the value is fetched, because SQLite leaves the type undefined once a
            // fetch has converted the value.
            const int type = sqlite3_column_type(statement.Get(), i);
            values.SetAt(i, ColumnValue(statement.Get(), i));
            // Counted after the copy, whose length the library has then worked out (asking earlier
            // would convert the value); one value is bounded by the length limit.
            resultBytes += kResultValueOverhead;
            if (type == SQLITE_TEXT || type == SQLITE_BLOB)
                resultBytes += sqlite3_column_bytes(statement.Get(), i);
            // Tested after each value, not each row, so a wide row cannot run far past the limit.
            // Eight blobs of 8 MiB count 8 × 8388640 = 67109120 against 67108864, so the eighth
            // raises.
            if (bounded && resultBytes > kReadOnlyMaxResultBytes)
                RaiseSqlite(kResultTooLarge);
        }
        table->AddRow(values);
        // The row is already in the table when it is counted: 10000 rows pass and the 10001st
        // raises. No part of the table reaches the caller.
        if (bounded && table->m_Rows.Count() > kReadOnlyMaxRows)
            RaiseSqlite(kResultTooLarge);
    }
    statement.Finish();
    return table;
}

// Counts Unicode spaces and line separators as blank along with the ASCII ones. An empty text is
// blank too, which lets ExecuteScript pass over the piece after a final semicolon.
bool IsBlank(std::u16string_view text)
{
    for (char16_t c : text)
    {
        if (!(c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00A0' || c == u'\u2028' || c == u'\u2029' ||
              c == u'\u3000' || (c >= u'\u2000' && c <= u'\u200A') || c == u'\u0085' || c == u'\u1680' ||
              c == u'\u202F' || c == u'\u205F'))
            return false;
    }
    return true;
}

template<typename T>
T* NewObject()
{
    // Only allocates; the callers run Ctor next, and for rows and tables that is what creates
    // their lists.
    return static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
}
} // namespace SqliteDatabaseImpl

void SqliteResultRow::Ctor()
{
    // The two lists run in parallel: the value at an index belongs to the name at the same index,
    // so they must grow together.
    m_Names = Kestro::ListRef<Kestro::String*>::New();
    m_Values = Kestro::ListRef<Kestro::Object*>::New();
}

SqliteResultRow* SqliteResultRow::New()
{
    SqliteResultRow* row = SqliteDatabaseImpl::NewObject<SqliteResultRow>();
    row->Ctor();
    return row;
}

Kestro::Object* SqliteResultRow::get_Item(Kestro::String* column)
{
    if (column == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("key");
    return Get(column->ToUTF8());
}

Kestro::Object* SqliteResultRow::Get(std::string_view column)
{
    const std::int32_t count = m_Names.Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (m_Names.GetAt(i)->Equals(column))
            return m_Values.GetAt(i);
    }
    // A column that is not there and a column holding a database NULL both give null.
    return nullptr;
}

void SqliteResultRow::set_Item(Kestro::String* column, Kestro::Object* value)
{
    if (column == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("key");
    const std::int32_t count = m_Names.Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Replaces the value of a name already present, so names stay unique within a row and keep
        // the order in which they were first set.
        if (m_Names.GetAt(i)->GetView() == column->GetView())
        {
            m_Values.SetAt(i, value);
            return;
        }
    }
    m_Names.Add(column);
    m_Values.Add(value);
}

std::int32_t SqliteResultRow::get_Count()
{
    return m_Names.Count();
}

void SqliteResultTable::Ctor()
{
    m_Columns = Kestro::ListRef<Kestro::String*>::New();
    m_Rows = Kestro::ListRef<SqliteResultRow*>::New();
}

SqliteResultTable* SqliteResultTable::New()
{
    SqliteResultTable* table = SqliteDatabaseImpl::NewObject<SqliteResultTable>();
    table->Ctor();
    return table;
}

SqliteResultRow* SqliteResultTable::get_Item(std::int32_t index)
{
    return m_Rows.GetAt(index);
}

void SqliteResultTable::AddRow(Kestro::ArrayRef<Kestro::Object*> values)
{
    if (!values)
        Kestro::Raise<Kestro::ArgumentNullException>("values");
    // Without equal lengths the loop below could not pair each value with its column.
    if (values.Length() != m_Columns.Count())
        Kestro::Raise<Kestro::ArgumentException>(SqliteDatabaseImpl::kRowLength);
    SqliteResultRow* row = SqliteResultRow::New();
    // Columns that share a name fall together, and the last one wins: SELECT 1 AS a, 2 AS a gives
    // two table columns but a row with the single entry a = 2.
    for (std::int32_t i = 0; i < values.Length(); ++i)
        row->set_Item(m_Columns.GetAt(i), values.GetAt(i));
    m_Rows.Add(row);
}

void SqliteDatabase::Ctor()
{
    m_Handle.m_Value = nullptr;
    m_IsOpen = false;
}

SqliteDatabase* SqliteDatabase::New()
{
    SqliteDatabase* database = SqliteDatabaseImpl::NewObject<SqliteDatabase>();
    database->Ctor();
    return database;
}

void SqliteDatabase::Open(Kestro::String* path)
{
    // Creates the file when it does not exist.
    OpenWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void SqliteDatabase::OpenReadOnly(Kestro::String* path)
{
    // Without the create flag, a missing file makes the call fail instead of leaving a new one
    // behind.
    OpenWithFlags(path, SQLITE_OPEN_READONLY);
}

void SqliteDatabase::OpenWithFlags(Kestro::String* path, int flags)
{
    namespace Impl = SqliteDatabaseImpl;
    // Opening again would overwrite the handle and lose the first connection, so Close must come
    // first.
    if (m_IsOpen)
        Impl::RaiseSqlite(Impl::kAlreadyOpen);
    const std::string file = Impl::PathText(path);
    sqlite3* handle = nullptr;
    if (Impl::sqlite3_open_v2(file.c_str(), &handle, flags, nullptr) != SQLITE_OK)
    {
        // The library hands out a connection even when opening failed; it is closed here.
        const std::string reason = Impl::ErrorText(handle);
        if (handle != nullptr)
            Impl::sqlite3_close_v2(handle);
        Impl::RaiseSqlite(Impl::kOpenFailed + file + " (" + reason + ")");
    }
    if ((flags & SQLITE_OPEN_READONLY) != 0)
    {
        // A schema from elsewhere may not call functions with side effects, and its statements are
        // bounded (see kReadOnlyStepBudget).
        Impl::sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        Impl::sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, Impl::kReadOnlyMaxValueBytes);
        // The handler belongs to the connection but counts on the calling thread's counter, which
        // the Statement constructor has set for the statement being run.
        Impl::sqlite3_progress_handler(handle, Impl::kReadOnlyProgressPeriod, &Impl::CountProgress, nullptr);
    }
    // Stored only after the open succeeded, so a failed one leaves the object closed and free to
    // try again.
    m_Handle.m_Value = handle;
    m_IsOpen = true;
}

void SqliteDatabase::Close()
{
    namespace Impl = SqliteDatabaseImpl;
    sqlite3* handle = Impl::HandleOf(this);
    // Closing a database that is not open does nothing, so a repeated call is harmless.
    if (!m_IsOpen || handle == nullptr)
    {
        m_IsOpen = false;
        return;
    }
    // On failure the handle and the flag are left as they were, so the object still counts as
    // open.
    if (Impl::sqlite3_close_v2(handle) != SQLITE_OK)
        Impl::RaiseSqlite(Impl::kCloseFailed + Impl::ErrorText(handle));
    m_Handle.m_Value = nullptr;
    m_IsOpen = false;
}

void SqliteDatabase::ExecuteNonQuery(Kestro::String* sql)
{
    SqliteDatabaseImpl::RunNonQuery(this, SqliteDatabaseImpl::SqlText(sql), nullptr);
}

void SqliteDatabase::ExecuteNonQueryWith(Kestro::String* sql, Kestro::ArrayRef<Kestro::Object*> parameters)
{
    SqliteDatabaseImpl::RunNonQuery(this, SqliteDatabaseImpl::SqlText(sql), parameters);
}

SqliteResultTable* SqliteDatabase::ExecuteQuery(Kestro::String* sql)
{
    return SqliteDatabaseImpl::RunQuery(this, sql, nullptr);
}

SqliteResultTable* SqliteDatabase::ExecuteQueryWith(Kestro::String* sql, Kestro::ArrayRef<Kestro::Object*> parameters)
{
    return SqliteDatabaseImpl::RunQuery(this, sql, parameters);
}

void SqliteDatabase::ExecuteScript(Kestro::String* script)
{
    if (script == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("script");
    const std::u16string_view text = script->GetView();
    std::size_t start = 0;
    // start may equal the length, which gives an empty last piece. For "A;" the pieces are "A" and
    // "", then start becomes 3, past the length of 2, and the loop ends.
    while (start <= text.size())
    {
        // The split knows nothing of SQL: a semicolon inside a quoted text, a comment or a trigger
        // body also ends a piece. Scripts must use semicolons only between statements.
        std::size_t end = text.find(u';', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::u16string_view part = text.substr(start, end - start);
        // Each piece is a statement of its own, and no transaction is opened around them. When one
        // fails, the pieces after it do not run, and the earlier ones stay in effect unless the
        // script began a transaction itself.
        if (!SqliteDatabaseImpl::IsBlank(part))
            SqliteDatabaseImpl::RunNonQuery(this, Kestro::UTF16ToUTF8(part), nullptr);
        start = end + 1;
    }
}

void SqliteDatabase::Finalize()
{
    sqlite3* handle = SqliteDatabaseImpl::HandleOf(this);
    // The fields are cleared first, so the object no longer refers to the connection when it is
    // closed. The result of closing is ignored, as a finaliser has no caller to report to.
    m_Handle.m_Value = nullptr;
    m_IsOpen = false;
    if (handle != nullptr)
        SqliteDatabaseImpl::sqlite3_close_v2(handle);
}
} // namespace OrvexSlippyMap
