#pragma once
// Reads byte ranges of files on its own thread, "AsyncReadManager", so that callers overlap file
// reading with other work. Requests are served strictly in the order they were queued, one at a
// time; the thread keeps the five most recently used files open between requests.
//
//   AsyncReadCommand command;
//   command.path = "mem:/data"; command.buffer = bytes; command.size = 256; command.offset = 1024;
//   AsyncReadManagerRequest(command);
//   ...                                       // other work
//   AsyncReadManagerWaitDone(command);        // command.GetStatus(): kAsyncReadDone or kAsyncReadFailed
//
// Any thread may queue and wait. Only the manager's thread touches the open files.

#include <string_view>

class AsyncReadCommand;
class AsyncReadManager;

// The process's manager: engine start-up creates it, the persistent manager's clean-up destroys it.
// Creating it while it exists does nothing. Destroying it stops the thread once it has served the
// requests it already took; requests still queued fail (kAsyncReadFailed). It closes every file
// it held open.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
// Null outside its lifetime.
AsyncReadManager* GetAsyncReadManager();

// The process manager's operations. A request made while no manager exists fails at once
// (kAsyncReadFailed) with an error logged.
void AsyncReadManagerRequest(AsyncReadCommand& command);
// Returns once the command is no longer pending (at once when it is not).
void AsyncReadManagerWaitDone(AsyncReadCommand& command);
// Queues a close of the path's file and waits for it: afterwards the manager no longer holds that
// path open.
void AsyncReadManagerCloseFile(std::string_view path);
