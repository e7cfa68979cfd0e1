// Running another program as a child: its standard output and its standard error
// captured, each apart, standard input empty, in a process group of its own (a Ctrl-C at the
// service's terminal does not reach it), and ended when this process ends, however it ends. On
// Linux, what the child leaves running in its process group when it ends is ended with it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_identity.h"
#include "platform/owned_handle.h"
#include "platform/result.h"

namespace platform {

struct ChildOutcome {
  bool exited = false;  // ended by itself with `code`
  int code = 0;
  int signal = 0;  // else the signal that ended it
};

// A child still running when its ChildProcess goes is killed, and reaped when it has
// gone by then (never waited for: one held in the kernel is left to the system).
class ChildProcess {
 public:
  // Starts `program` (an absolute path) with `args` (no shell), in
  // `workingDirectory`, with this process's environment plus `environment` set on
  // top. With `expectedDirectory` the child
  // starts only when the working directory it entered is that very directory on disk
  // (it may have been swapped for another since it was looked at). The failure's
  // reason is the whole sentence of why it could not be started ("cannot run
  // /usr/bin/petrel: Permission denied").
  static Result<ChildProcess> Start(
      const std::string& program, const std::vector<std::string>& args,
      const std::string& workingDirectory,
      const std::vector<std::pair<std::string, std::string>>& environment,
      const FileIdentity* expectedDirectory = nullptr);
  // Not yet seen ended (killed or not).
  bool running() const { return process_.owns(); }
  // The system's number of the process while it runs; 0 else.
  long processId() const;

  // Appends what its output holds now, without waiting, while `out` is shorter than
  // `limit` (the rest is read and dropped); at most 64 KB a call, so that a writer
  // faster than the reader never keeps it. False once the output has ended.
  bool ReadOutput(std::string& out, size_t limit) { return ReadPipe(output_, out, limit); }
  // Once the child has ended: appends what its output still holds, without waiting,
  // and closes it. Whatever else keeps the output open (a descendant) is not waited
  // for: all the child wrote is there by the time it ended.
  void ReadLastOutput(std::string& out, size_t limit) { ReadLast(output_, out, limit); }
  bool outputOpen() const { return output_.owns(); }
  // The same of its standard error.
  bool ReadErrors(std::string& out, size_t limit) { return ReadPipe(errors_, out, limit); }
  void ReadLastErrors(std::string& out, size_t limit) { ReadLast(errors_, out, limit); }

  // True once it has ended (it is reaped then, and on Linux what it left running in
  // its process group is ended), with how.
  bool Ended(ChildOutcome& outcome);

  // Asks it and everything in its process group to end (SIGTERM on Linux, which
  // petrel answers by ending cleanly; nothing on Windows, where a child without a
  // console has no such request and only Kill ends it).
  void AskToEnd();
  // Ends it and everything in its process group at once (SIGKILL; TerminateProcess),
  // without waiting: Ended tells once it has gone. One held in the kernel (a hung
  // network mount) or by a debugger goes only once that lets it go, however long.
  void Kill();

  // What a wait_set waits on: its output, its standard error; -1 once that has ended.
  intptr_t outputHandle() const { return output_.get(); }
  intptr_t errorsHandle() const { return errors_.get(); }

 private:
  // Kills the process still running, reaps it when it has gone by then, and lets go
  // of it: each side's own.
  struct EndChild {
    void operator()(intptr_t process) const;
  };
  ChildProcess() = default;
  // Each side's own: one read of the pipe without waiting; false once it has ended
  // (and it is closed then).
  static bool ReadPipe(OwnedHandle<>& pipe, std::string& out, size_t limit);
  static void ReadLast(OwnedHandle<>& pipe, std::string& out, size_t limit);

  // The pipes are closed after the process is ended (members go in reverse order).
  OwnedHandle<> output_;
  OwnedHandle<> errors_;
  // The process id on Linux, the process handle on Windows.
  OwnedHandle<EndChild> process_;
};

// True when this process runs as root, with every user's rights (never on Windows).
bool RunsAsRoot();

// The program `name` in the directory of this process's own program file.
std::string ProgramBesideSelf(const std::string& name);

// `program` made absolute with every link followed, when it is a file this process
// may run; the failure's reason says why not.
Result<std::string> RunnableProgram(const std::string& program);

}  // namespace platform
