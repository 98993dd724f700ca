#pragma once
// The application's user defaults: a small typed key/value store kept in a file of the Library
// folder ("<Library>/Preferences/orvex.userdefaults"). Values are numbers, each with the type code
// it was stored with ('q' integer, 'c' boolean, 'd' double, 'f' float), or UTF-8 strings.
// Changes are kept in memory until Synchronize, which writes the file whole and atomically (a
// crash leaves the old or the new file, never half of one), through a temporary of its own, so that
// processes sharing the Library folder never see each other's half-written store. The first use
// removes the temporaries of writers that were killed. Thread-safe.

#include <map>
#include <mutex>
#include <optional>
#include <string>

class UserDefaults
{
public:
    struct Value
    {
        enum Kind
        {
            kNumber,
            kString,
        };
        Kind kind = kNumber;
        // Numbers: the type code ('q', 'c', 'd', 'f').
        char objCType = 'q';
        long long integer = 0;
        double real = 0.0;
        std::string text;
    };

    // The store of the application's Library folder (in memory only when there is none).
    static UserDefaults& Standard();
    // Forgets the standard store's state: the next use reads its file again (tests, and a Library
    // folder that moved).
    static void ResetStandard();

    // A store kept in the file at path (empty: in memory only). The file is read on first use.
    explicit UserDefaults(std::string path);

    void SetInteger(const std::string& key, long long value);
    void SetBool(const std::string& key, bool value);
    void SetDouble(const std::string& key, double value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    void Remove(const std::string& key);
    std::optional<Value> ValueForKey(const std::string& key);

    // Writes the changes to the file: false when it cannot be written (the changes stay in memory).
    bool Synchronize();
    const std::string& GetPath() const { return m_Path; }
    // What was wrong with the file when it was read ("it does not start with the store's header",
    // "2 of its lines are damaged"), once: empty when it was whole, missing, or already told. The
    // entries of a damaged file that could not be read are lost; the next Synchronize writes the
    // file whole again.
    std::string TakeDamage();

private:
    void LoadIfNeeded();
    void Store(const std::string& key, const Value& value);
    void StoreNumber(const std::string& key, char objCType, long long integer, double real);

    std::mutex m_Mutex;
    std::string m_Path;
    std::map<std::string, Value> m_Values;
    bool m_Loaded = false;
    bool m_Dirty = false;
    std::string m_Damage;
};
