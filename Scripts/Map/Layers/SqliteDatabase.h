#pragma once
// A small synchronous wrapper over the system's SQLite 3 library ("libsqlite3.so.0", loaded when
// first used and bound entry point by entry point): open and close a database file, run statements
// that return nothing, and run queries whose rows are copied into a result table of column names
// and rows. Every call runs on the calling thread and reports problems by raising SqliteError.
//
//   SqliteDatabase* database = SqliteDatabase::New();
//   database->OpenReadOnly(path);
//   SqliteResultTable* table = database->ExecuteQueryWith(sql, parameters);  // "?" bound in order
//   Kestro::Object* value = table->get_Item(0)->Get("tile_data");
//
// Values outside the statement's text travel as bound parameters, never spliced into the SQL.
// A statement never outlives the call that prepared it: it is finalised on every path.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/List.h"
#include "Platform/Kestro/String.h"

#include <cstdint>
#include <string_view>

namespace OrvexSlippyMap
{
// The error every failed database call raises (a System.Exception with a message).
struct SqliteError : Kestro::Exception
{};

// One row of a result: column names to values. Values are a boxed 32-bit integer (SQLite integer),
// a boxed double (float), a string (text), a byte array (blob) or null (SQL null, or any other
// column type).
struct SqliteResultRow : Kestro::Object
{
    Kestro::ListRef<Kestro::String*> m_Names;
    Kestro::ListRef<Kestro::Object*> m_Values;

    void Ctor();
    static SqliteResultRow* New();

    // Null when the row has no such column.
    Kestro::Object* get_Item(Kestro::String* column);
    // Replaces the column's value, or adds the column.
    void set_Item(Kestro::String* column, Kestro::Object* value);
    Kestro::Object* Get(std::string_view column);
    std::int32_t get_Count();
};

struct SqliteResultTable : Kestro::Object
{
    Kestro::ListRef<Kestro::String*> m_Columns;
    Kestro::ListRef<SqliteResultRow*> m_Rows;

    void Ctor();
    static SqliteResultTable* New();

    Kestro::ListRef<Kestro::String*> get_Columns() { return m_Columns; }
    void set_Columns(Kestro::ListRef<Kestro::String*> columns) { m_Columns = columns; }
    Kestro::ListRef<SqliteResultRow*> get_Rows() { return m_Rows; }
    void set_Rows(Kestro::ListRef<SqliteResultRow*> rows) { m_Rows = rows; }
    // Rows[index]; raises ArgumentOutOfRangeException outside the rows.
    SqliteResultRow* get_Item(std::int32_t index);

    // A new row of the values, one per column in column order (a repeated column name keeps the
    // later value); raises ArgumentException when the count differs from the columns'.
    void AddRow(Kestro::ArrayRef<Kestro::Object*> values);
};

struct SqliteDatabase : Kestro::Object
{
    Kestro::IntPtr m_Handle;
    bool m_IsOpen;

    void Ctor();
    static SqliteDatabase* New();

    bool get_IsOpen() { return m_IsOpen; }
    void set_IsOpen(bool open) { m_IsOpen = open; }

    // Opens (creating it when missing) the file for reading and writing. Refused on an open
    // database, which stays open.
    void Open(Kestro::String* path);
    // Opens an existing file for reading only; a missing file is refused, never created.
    void OpenReadOnly(Kestro::String* path);
    // Closes an open database (closing a closed one does nothing). Refused, with the database
    // still open, while the library cannot close it.
    void Close();

    void ExecuteNonQuery(Kestro::String* sql);
    // With the parameters bound to the statement's placeholders in order: null, boxed Int32,
    // Int64, Boolean, Single and Double, strings and byte arrays.
    void ExecuteNonQueryWith(Kestro::String* sql, Kestro::ArrayRef<Kestro::Object*> parameters);
    SqliteResultTable* ExecuteQuery(Kestro::String* sql);
    SqliteResultTable* ExecuteQueryWith(Kestro::String* sql, Kestro::ArrayRef<Kestro::Object*> parameters);
    // Runs each part of the script between ';' that holds more than white space, in order.
    void ExecuteScript(Kestro::String* script);

    // The finaliser: a database dropped while open is closed.
    void Finalize();

private:
    void OpenWithFlags(Kestro::String* path, int flags);
};
} // namespace OrvexSlippyMap
