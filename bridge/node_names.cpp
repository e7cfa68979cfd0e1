/*
 * Turns the node directories as given into one spelling each and sorts out those that cannot be
 * served or came before. ServedNodeTexts keeps the order given and reports each one it leaves out
 * as a fault, which GivenNodeLine puts into words. ServedAllTheSame tells a harmless fault from
 * one that leaves a node unserved.
 */
#include "bridge/node_names.h"

#include <algorithm>

#include "common/directory_text.h"
#include "platform/console.h"
#include "platform/dos_path.h"

namespace bridge {

using platform::Printable;

namespace {

// The node directory as served: "C:\QBBS\NODE1\", whatever the spelling given.
std::string NodeText(const std::string& given) {
  return common::DirectoryText(common::Backslashes(given));
}

}  // namespace

std::string GivenNodeLine(const GivenNodeFault& fault) {
  switch (fault.problem) {
    case GivenNodeProblem::kNotOnADrive:
      return fault.node + ": not a full DOS path on a drive of PETREL_DRIVES";
    case GivenNodeProblem::kNamedTwice: return fault.node + ": named twice, served once";
  }
  return fault.node;
}

bool ServedAllTheSame(GivenNodeProblem problem) { return problem == GivenNodeProblem::kNamedTwice; }

std::vector<std::string> ServedNodeTexts(const std::vector<std::string>& given,
                                         std::vector<GivenNodeFault>& faults) {
  std::vector<std::string> texts;
  for (const std::string& dir : given) {
    std::string text = NodeText(dir);
    // The size is tested first, as text[1] and text[2] may be read only from three characters on.
    if (text.size() < 3 || text[1] != ':' || text[2] != '\\' ||
        !platform::ResolveDosPath(text).ok()) {
      faults.push_back({Printable(text), GivenNodeProblem::kNotOnADrive});
      continue;
    }
    // Compared after NodeText, so two spellings it makes equal count as one.
    if (std::find(texts.begin(), texts.end(), text) != texts.end()) {
      faults.push_back({Printable(text), GivenNodeProblem::kNamedTwice});
      continue;
    }
    texts.push_back(text);
  }
  return texts;
}

}  // namespace bridge
