/*
 * Keeps typed values by string key in memory and saves them as a text file, a header line followed
 * by one escaped line per entry. The file is read once, on the first call that needs the values;
 * later calls work on the map under the store's mutex. Changes set a dirty flag, and Synchronize
 * writes the whole map through a temporary file that replaces the store. Damage found while
 * reading is kept until TakeDamage collects it.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/WriterTemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace UserDefaultsDetail
{
const char kHeader[] = "OrvexUserDefaults 1";

// Guards the creation and reset of the shared store; the values inside are guarded by each store's
// own mutex.
std::mutex s_StandardMutex;
std::unique_ptr<UserDefaults> s_Standard;

// Backslash, tab, CR and LF escaped, so that every entry is one line with one tab.
std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c; break;
        }
    }
    return out;
}

// Reverses Escape. A lone backslash at the end or an unknown escape fails, which makes the caller
// count the whole line as damaged.
bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i])
        {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
        }
    }
    return true;
}

// The integer part of a real number, held within the range (NaN gives 0).
long long IntegerPart(double value)
{
    if (!(value == value))
        return 0;
    // Converting a real outside the integer's range is undefined, so values are cut off just
    // inside the 64-bit limit of about 9.22e18. 1e19 gives 9200000000000000000, while -2.7 is
    // simply truncated to -2.
    if (value >= 9.2e18)
        return 9200000000000000000LL;
    if (value <= -9.2e18)
        return -9200000000000000000LL;
    return (long long)value;
}

// For "q hits\t42" the type is 'q', the tab is at index 6, the key is the four characters from
// index 2 and the field is "42". A failed parse may leave key and value partly filled, so they
// must not be used then.
bool ParseLine(const std::string& line, std::string& key, UserDefaults::Value& value)
{
    // "<type> <key>\t<value>"
    if (line.size() < 3 || line[1] != ' ')
        return false;
    // Tabs inside a key are escaped, so the first one found is the separator.
    const size_t tab = line.find('\t', 2);
    if (tab == std::string::npos || !Unescape(line.substr(2, tab - 2), key))
        return false;
    const std::string field = line.substr(tab + 1);
    const char type = line[0];
    char* end = nullptr;
    switch (type)
    {
        case 's': value.kind = UserDefaults::Value::kString; return Unescape(field, value.text);
        case 'q':
        case 'c':
            value.kind = UserDefaults::Value::kNumber;
            value.objCType = type;
            // strtoll sets errno on overflow but does not clear it on success, so an old error
            // would otherwise reject a good number.
            errno = 0;
            value.integer = std::strtoll(field.c_str(), &end, 10);
            value.real = double(value.integer);
            // Rejects an empty field, trailing characters such as "42x", and a number beyond 64
            // bits.
            return !field.empty() && *end == '\0' && errno == 0;
        case 'd':
        case 'f':
            value.kind = UserDefaults::Value::kNumber;
            value.objCType = type;
            value.real = std::strtod(field.c_str(), &end);
            value.integer = IntegerPart(value.real);
            return !field.empty() && *end == '\0';
        default: return false;
    }
}

std::string FormatLine(const std::string& key, const UserDefaults::Value& value)
{
    std::string line;
    if (value.kind == UserDefaults::Value::kString)
        return "s " + Escape(key) + "\t" + Escape(value.text) + "\n";
    char number[64];
    // Seventeen significant digits are enough for a double to read back as exactly the same value.
    if (value.objCType == 'd' || value.objCType == 'f')
        std::snprintf(number, sizeof(number), "%.17g", value.real);
    else
        std::snprintf(number, sizeof(number), "%lld", value.integer);
    line += value.objCType;
    line += " " + Escape(key) + "\t" + number + "\n";
    return line;
}

bool CreateParentFolders(const std::string& path)
{
    // Starts at 1 to pass over a leading slash. "/a/b/c" creates "/a" and "/a/b"; the last part is
    // the file and is not created. A folder that already exists is no failure.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The folder and the file name of a path.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    // A bare name lies in the current folder: "store" gives "." and "store".
    folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace UserDefaultsDetail

UserDefaults& UserDefaults::Standard()
{
    using namespace UserDefaultsDetail;
    std::lock_guard<std::mutex> lock(s_StandardMutex);
    if (s_Standard == nullptr)
    {
        // Without a library folder the store gets an empty path: it works in memory, and
        // Synchronize fails once there is something to save.
        const std::string library = GetApplicationLibraryPath();
        s_Standard.reset(
            new UserDefaults(library.empty() ? std::string() : library + "/Preferences/orvex.userdefaults"));
    }
    return *s_Standard;
}

void UserDefaults::ResetStandard()
{
    using namespace UserDefaultsDetail;
    std::lock_guard<std::mutex> lock(s_StandardMutex);
    // Destroys the store, so a reference obtained from Standard earlier must not be used
    // afterwards. The next Standard call makes a new one, which reads the file again.
    s_Standard.reset();
}

UserDefaults::UserDefaults(std::string path) : m_Path(std::move(path)) {}

// The caller must hold m_Mutex; this method does not lock.
void UserDefaults::LoadIfNeeded()
{
    if (m_Loaded)
        return;
    // Set before the file is opened, so a missing or damaged file is not read again over values
    // stored since.
    m_Loaded = true;
    if (m_Path.empty())
        return;
    // Temporaries of writers that were killed before they renamed theirs.
    std::string folder, name;
    UserDefaultsDetail::SplitPath(m_Path, folder, name);
    // The prefix matches the one Synchronize gives its temporaries, the store's name and a dot.
    SweepAbandonedTemporaryFiles(folder, name + ".");
    FILE* file = std::fopen(m_Path.c_str(), "rb");
    if (file == nullptr)
        return;
    std::string text;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, count);
    std::fclose(file);
    size_t at = text.find('\n');
    // The entire first line has to equal the header. If it does not, no entry is loaded, and the
    // next save after a change replaces the file.
    if (at == std::string::npos || text.compare(0, at, UserDefaultsDetail::kHeader) != 0)
    {
        m_Damage = text.empty() ? "it is empty" : "it does not start with the store's header";
        return;
    }
    ++at;
    size_t damaged = 0;
    // When a key appears twice, the first entry that parses wins and the later one is ignored
    // without counting as damage.
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string key;
        Value value;
        // A damaged line loses that entry only.
        if (!UserDefaultsDetail::ParseLine(text.substr(at, end - at), key, value))
            ++damaged;
        else if (m_Values.find(key) == m_Values.end())
            m_Values[key] = value;
        // For a last line without a line feed this goes one past the end, which also ends the
        // loop.
        at = end + 1;
    }
    if (damaged > 0)
        m_Damage = std::to_string(damaged) + (damaged == 1 ? " of its lines is damaged" : " of its lines are damaged");
}

std::string UserDefaults::TakeDamage()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadIfNeeded();
    std::string damage;
    // The swap empties the stored text, so a problem is reported once.
    damage.swap(m_Damage);
    return damage;
}

void UserDefaults::Store(const std::string& key, const Value& value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadIfNeeded();
    m_Values[key] = value;
    m_Dirty = true;
}

void UserDefaults::StoreNumber(const std::string& key, char objCType, long long integer, double real)
{
    Value v;
    v.objCType = objCType;
    v.integer = integer;
    v.real = real;
    // Store takes the mutex itself, so it must not be held here.
    Store(key, v);
}

void UserDefaults::SetInteger(const std::string& key, long long value)
{
    StoreNumber(key, 'q', value, double(value));
}

void UserDefaults::SetBool(const std::string& key, bool value)
{
    StoreNumber(key, 'c', value ? 1 : 0, value ? 1.0 : 0.0);
}

void UserDefaults::SetDouble(const std::string& key, double value)
{
    // Both forms are filled in, as ParseLine does, so a value reads the same before and after a
    // save.
    StoreNumber(key, 'd', UserDefaultsDetail::IntegerPart(value), value);
}

void UserDefaults::SetFloat(const std::string& key, float value)
{
    StoreNumber(key, 'f', UserDefaultsDetail::IntegerPart(value), value);
}

void UserDefaults::SetString(const std::string& key, const std::string& value)
{
    Value v;
    v.kind = Value::kString;
    v.text = value;
    Store(key, v);
}

void UserDefaults::Remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadIfNeeded();
    // Removing an absent key leaves the store unchanged and causes no write.
    if (m_Values.erase(key) != 0)
        m_Dirty = true;
}

std::optional<UserDefaults::Value> UserDefaults::ValueForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadIfNeeded();
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return std::nullopt;
    // Returns a copy, which stays valid after the lock is released.
    return it->second;
}

bool UserDefaults::Synchronize()
{
    using namespace UserDefaultsDetail;
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadIfNeeded();
    // With nothing changed since the last save, success is reported without touching the disk.
    if (!m_Dirty)
        return true;
    if (m_Path.empty() || !CreateParentFolders(m_Path))
        return false;
    std::string text = std::string(kHeader) + "\n";
    for (const auto& entry : m_Values)
        text += FormatLine(entry.first, entry.second);
    // A temporary of this writer's own: another process writing the same store at the same moment
    // has its own, and the store's name always leads to a whole file.
    WriterTemporaryFile temporary;
    // The order matters: the text is written and synced before Commit puts it under the store's
    // name. A failure at any step leaves m_Dirty set, so the next call tries again.
    if (!temporary.Create(m_Path + ".") || !temporary.WriteAll(text) || !temporary.Sync() || !temporary.Commit(m_Path))
        return false;
    m_Dirty = false;
    return true;
}
