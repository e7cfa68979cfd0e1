// The node directories given to the bridge (on its command line), as it serves them:
// each in one spelling ("C:\QBBS\NODE1\"), once, and what is wrong with the others.
#pragma once

#include <string>
#include <vector>

namespace bridge {

// What is wrong with a node directory as given to the bridge, with its words: one
// named twice is served once all the same; one not on a drive is not served.
enum class GivenNodeProblem {
  kNotOnADrive,  // no full DOS path on a drive of PETREL_DRIVES
  kNamedTwice,   // given before, in this or another spelling
};
struct GivenNodeFault {
  std::string node;  // as served ("C:\QBBS\NODE1\"), printable
  GivenNodeProblem problem;
};
// "C:\QBBS\NODE1\: named twice, served once".
std::string GivenNodeLine(const GivenNodeFault& fault);
// Whether the node is served all the same (once).
bool ServedAllTheSame(GivenNodeProblem problem);

// The node directories as served ("C:\QBBS\NODE1\"), each once, from those given;
// what is wrong with the others goes into `faults`.
std::vector<std::string> ServedNodeTexts(const std::vector<std::string>& given,
                                         std::vector<GivenNodeFault>& faults);

}  // namespace bridge
