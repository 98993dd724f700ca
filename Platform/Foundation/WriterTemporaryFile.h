#pragma once
// A writer's private temporary file, for files that are replaced whole or appear only once complete:
// the data goes into a file of a unique name in the target's folder, which then takes the target's
// name in one step (rename) or is removed. Several processes may write the same target at once;
// each has its own temporary, and readers of the target see an old or a new file, never part of one.
//
// The writer holds a lock (flock) on its temporary for as long as it has it, so a writer that was
// killed leaves a temporary nobody holds: SweepAbandonedTemporaryFiles removes those and never one
// that a live writer, in this process or another, is still writing.
//
//   WriterTemporaryFile temporary;
//   if (temporary.Create(path + ".") && write(temporary.GetDescriptor(), ...) && temporary.Commit(path)) ...
//   // the destructor removes a temporary that was not committed

#include <string>

class WriterTemporaryFile
{
public:
    WriterTemporaryFile() = default;
    // Removes the temporary unless it was committed.
    ~WriterTemporaryFile();
    WriterTemporaryFile(const WriterTemporaryFile&) = delete;
    WriterTemporaryFile& operator=(const WriterTemporaryFile&) = delete;

    // Creates and locks "<prefix>XXXXXX<suffix>" (six characters of the mkstemp alphabet), open for
    // reading and writing with mode 0600. False when it cannot be made.
    bool Create(const std::string& prefix, const std::string& suffix = std::string());
    bool IsOpen() const { return m_Descriptor >= 0; }
    int GetDescriptor() const { return m_Descriptor; }
    const std::string& GetPath() const { return m_Path; }

    // Writes the whole text at the current position; false on any failure.
    bool WriteAll(const std::string& text);
    // Flushes the data to the disk.
    bool Sync();
    // Renames the temporary onto target, replacing it; the temporary is then gone. On failure the
    // temporary is removed.
    bool Commit(const std::string& target);
    // Links the temporary as target only when target does not exist (errno EEXIST when it does),
    // then removes the temporary name either way.
    bool CommitIfAbsent(const std::string& target);
    // Removes the temporary (when still there) and lets it go.
    void Remove();

private:
    void Close();

    int m_Descriptor = -1;
    std::string m_Path;
};

// Removes the files in folder named "<prefix>XXXXXX<suffix>" (six characters of the mkstemp
// alphabet) that no writer holds: the leftovers of writers that were killed. Answers how many went.
int SweepAbandonedTemporaryFiles(const std::string& folder, const std::string& prefix,
                                 const std::string& suffix = std::string());
