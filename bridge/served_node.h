// A node directory as the bridge serves it: found by its DOS path, held (so that no
// other bridge serves it and no rename or link leads the bridge elsewhere), watched
// for new files, and looked up again now and then.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/log_lines.h"
#include "platform/directory_hold.h"
#include "platform/directory_watch.h"
#include "platform/file_identity.h"
#include "platform/held_files.h"
#include "platform/result.h"

namespace bridge {

// A node directory as served ("C:\QBBS\NODE1\") looked up for a report of one line
// on it: `head` is "C:\QBBS\NODE1\ (HOSTDIR): ", `native` that HOSTDIR, `real` the
// directory it leads to, when there is one.
struct NodeLookUp {
  std::string head;
  std::string native;
  std::optional<platform::RealDirectory> real;
};
NodeLookUp LookUpNode(const std::string& dos);

// What keeps a node directory from being served. The serving bridge and --check say
// each in words of their own (ServingWords, CheckWords).
enum class NodeProblem {
  kNotOnADrive,    // its DOS path leads onto no drive of PETREL_DRIVES (`detail`: why)
  kMissing,        // it leads to no directory
  kOffTheDrives,   // it leads (through a link) to a directory on no drive
  kSameDirectory,  // the very directory of another node served (`detail`: that node)
  kHeldElsewhere,  // another petrel-bridge of this user holds it
  kGoneWhenHeld,   // it was gone by the time it was opened (`detail`: why)
  kCannotOpen,     // it could not be opened (`detail`: why)
  kNotHeldAgain,   // opened without a lock, it was no longer the directory found
                   // (`detail`: why)
};
struct NodeFault {
  NodeProblem problem;
  std::string native;   // the host path of its DOS path
  std::string leadsTo;  // the directory it leads to, when there is one
  std::string detail;
};

// A node directory found by its DOS path: its host path, and the directory on a drive
// it leads to.
struct FoundNode {
  std::string native;
  platform::RealDirectory real;
};
platform::Result<FoundNode, NodeFault> FindNode(const std::string& dos);

// What is said of a node directory held all the same.
enum class NodeNoteKind {
  kHeldWithNote,  // held; `reason` names a process that holds a lock on it
  kNotLockable,   // its file system takes no lock: held without one (`reason`: why)
};
struct NodeNote {
  NodeNoteKind kind;
  std::string reason;
};
using NodeNotes = std::function<void(const NodeNote& note)>;

// The node served already that holds the directory `identity`, as served, if any.
using ServedAs = std::function<std::optional<std::string>(const platform::FileIdentity& identity)>;

// Holds the directory found, unless another node served holds it already (`servedAs`)
// or another bridge does; what is said of it all the same goes to `notes`, as it
// happens. Both the serving bridge and --check open a node this way.
platform::Result<platform::DirectoryHold, NodeFault> OpenNode(const FoundNode& found,
                                                              const ServedAs& servedAs,
                                                              const NodeNotes& notes);

// The serving bridge's words for what keeps the node `dos` from being served (empty:
// nothing more to say), and --check's (after "not ready: ", but for kSameDirectory).
std::string ServingWords(const NodeFault& fault, const std::string& dos);
std::string CheckWords(const NodeFault& fault, const std::string& dos);

struct ServedNode {
  std::string dos;                              // "C:\QBBS\NODE1\"
  std::string native;                           // its host directory as last resolved
  std::optional<platform::DirectoryHold> hold;  // while it is held
  // While it has a watch (one on a file system that cannot tell does not notify).
  std::optional<platform::DirectoryWatch> watch;
  std::string problem;  // what keeps it from being served, as last logged
  // When it is next looked up again, and next looked up from the drive's root.
  Clock::time_point nextCheck, nextFullCheck;
  // Whether its watch tells of new files.
  bool notified() const { return watch && watch->notifies(); }
  // What stands at `name` in the directory held (nothing while none is).
  platform::EntryFacts LookAt(const std::string& name) const;
};

// What a look at the node directory found.
enum class NodeCheck {
  kNotServed,    // not to be served now (what keeps it is logged)
  kServed,       // the directory held, as before
  kNewlyServed,  // held just now (first, or again): a look for a request is due
};

// The node served already that holds the directory `identity`, as served, if any.
using ServedAs = std::function<std::optional<std::string>(const platform::FileIdentity& identity)>;

// Looks the node directory up again by its DOS path and makes sure the bridge holds
// the very directory it names, on a drive. Not `full`, the host path found last time
// is enough while it still leads to the directory held.
NodeCheck CheckNode(ServedNode& node, const ServedAs& servedAs, bool full = true);

// A node looked at by name because no watch could be had (the system's limit was
// reached) is told of new files again once one can be had: true when it is now.
bool WatchAgain(ServedNode& node);

}  // namespace bridge
