#pragma once
// What the object model needs of the persistent manager (the owner of serialized files and of the
// instance IDs of file objects). The persistent manager implements this interface and installs
// itself when it is created; while none is installed there are no file objects: positive
// instance IDs resolve to nothing and file references convert to 0.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>
#include <vector>

class Object;
struct ExternalReference;

// A reference as it is stored in a serialized file.
struct LocalSerializedObjectIdentifier
{
    SInt32 localSerializedFileIndex = 0; // 0: the same file, else an index into its external files
    SInt64 localIdentifierInFile = 0;    // the object's path ID within that file
};

class IPersistentManager
{
public:
    // Reads the object of a positive instance ID from its file and integrates it; null when it
    // cannot (the manager reports why).
    virtual Object* LoadObject(SInt32 instanceID) = 0;

    // For reads by instance ID on the loading thread: the loaded object, else the object of the
    // load in progress, else a newly produced one whose data is read later; null when none.
    virtual Object* GetOrProduceObject(SInt32 instanceID) = 0;

    // The object of the load in progress with that instance ID, or null; never reads.
    virtual Object* FindPending(SInt32 instanceID) = 0;

    // True when the ID names an object of a serialized file whose class is registered and not
    // abstract (it would load).
    virtual bool IsLoadableInstanceID(SInt32 instanceID) = 0;

    // The class ID that the serialized file records for the object of an instance ID (the file is
    // opened when needed); -1 when the ID is not a file object or its file cannot produce it.
    virtual int GetClassIDOfInstanceID(SInt32 instanceID) = 0;

    // Drops the file identity of the ID (when it has no live object, or a persistent one) and
    // clears the object's persistent bit; with destroyed set the file never produces it again.
    virtual void ForgetObject(SInt32 instanceID, bool destroyed) = 0;

    // The instance ID of a reference read from the file being read (a new ID for a pair not seen
    // before; (x, 0) gives 0), and the reference under which an instance ID is written.
    virtual SInt32 LocalToInstanceID(const LocalSerializedObjectIdentifier& identifier) = 0;
    virtual LocalSerializedObjectIdentifier InstanceIDToLocal(SInt32 instanceID) = 0;

    // Writing files. The object becomes the object of that file and path ID (its persistent bit is
    // set); a file writer gives its objects their identities before it writes any of them.
    virtual void MakeObjectPersistent(SInt32 instanceID, const std::string& path, SInt64 pathID) = 0;
    // While a file is written, references are answered relative to it: a reference to another
    // file gets that file's number in the list, which gains the file's record when it lacks it
    // (externals are numbered from 1 in list order).
    virtual void BeginWritingFile(const std::string& path, std::vector<ExternalReference>& externals) = 0;
    virtual void EndWritingFile() = 0;

    // The object whose data this thread is reading, as messages name it ("the GameObject at path
    // 2 of 'level0'"); empty when the thread reads none.
    virtual std::string DescribeObjectBeingRead() = 0;

protected:
    ~IPersistentManager() = default;
};

IPersistentManager* GetIPersistentManager();
void SetIPersistentManager(IPersistentManager* manager);
