// The command examples a sysop pastes into bash, taken from where they are printed:
// the manual pages (between .EX and .EE), the programs' own --help (the lines indented
// by four blanks under "Examples..."), the README and the documents of docs/ (fenced
// ```sh blocks) and the lines tools/demo ends with (indented by five blanks under
// "try it yourself"). Each block runs in a bash of its own, started in a copy of the
// tree whose path holds a blank, against a sample board on which petrelset and petrel
// have run, with the programs installed from this build; every line must end 0. Only
// the board's place (/srv/bbs) and the install's prefix (/usr/share/) are put in for
// the test's own. The few lines not run (they change the machine, or are run by
// another test) are named below with the reason; they, like every example, must
// keep their DOS paths from bash, which takes an unquoted backslash away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::Replaced;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::Text;
using testing_support::WriteFile;

// One block of examples: lines pasted together, and where they were printed.
struct Block {
  std::string source;
  std::vector<std::string> lines;
};

// The lines not run here, found by a part of the line, and why.
struct LeftOut {
  const char* part;
  const char* why;
};
const LeftOut kLeftOut[] = {
    {"apt-get install ", "installs packages on the machine (the suite's own are installed)"},
    {"tools/run-tests", "the whole suite, of which this test is a part"},
    {"systemctl ", "changes the machine's services"},
    {"journalctl ", "follows a service's log until stopped"},
    {"editor ", "an editor, for the sysop to type in"},
    {" /etc/", "writes the machine's own configuration"},
    {"dosbox -conf ", "the board in DOSBox: SetUpGuide runs these steps in a real DOSBox"},
    {"wait $node1", "waits for node 1's DOSBox, which SetUpGuide runs"},
    {"bench/run-log-bench", "the benchmark: minutes, and logs of up to a gigabyte"},
    {"build-arm64", "the ARM cross-build: tools/run-tests --cross"},
    {"build-win", "the Windows cross-build: tools/run-windows-tests"},
};

// The lines that wait for answers typed at the terminal, and the answers the text
// tells the sysop to type.
struct Typed {
  const char* line;
  const char* answers;
};
const Typed kTyped[] = {{"PETREL_DRIVES=C=/srv/bbs petrelset", "C:\\TAG\nC:\\QBBS\\MSGBASE\n"}};

const char* WhyLeftOut(const std::string& line) {
  for (const LeftOut& l : kLeftOut)
    if (line.find(l.part) != std::string::npos) return l.why;
  return nullptr;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string SourceText(const std::string& relative) {
  return Text(ReadFile(PETREL_SOURCE_DIR "/" + relative));
}

// The fenced blocks of a markdown document marked ```sh; every fence must say what its
// block holds (sh, bat for DOS and Windows command lines, text, ini).
std::vector<Block> MarkdownBlocks(const std::string& relative) {
  std::vector<Block> blocks;
  bool inBlock = false, shell = false;
  size_t indent = 0;
  std::string previous;
  for (const std::string& line : Lines(SourceText(relative))) {
    size_t at = line.find_first_not_of(' ');
    bool fence = at != std::string::npos && line.compare(at, 3, "```") == 0;
    // An indented code block, which says nothing of what it holds.
    EXPECT_FALSE(!inBlock && !fence && previous.empty() && at != std::string::npos && at >= 4)
        << relative << ": an example not fenced: " << line;
    previous = line;
    if (fence && !inBlock) {
      std::string kind = line.substr(at + 3);
      EXPECT_TRUE(kind == "sh" || kind == "bat" || kind == "text" || kind == "ini")
          << relative << ": a block marked \"" << kind << "\": " << line;
      inBlock = true;
      shell = kind == "sh";
      indent = at;
      if (shell) blocks.push_back({relative, {}});
    } else if (fence) {
      inBlock = false;
    } else if (inBlock && shell) {
      blocks.back().lines.push_back(line.size() > indent ? line.substr(indent) : "");
    }
  }
  EXPECT_FALSE(inBlock) << relative << ": a block is not closed";
  return blocks;
}

// A manual page's text as man shows it: its escapes \e, \-, \(aq, \(ga and \& read.
std::string Unescaped(const std::string& page, const std::string& line) {
  std::string text;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      text += line[i];
    } else if (line.compare(i, 2, "\\e") == 0 || line.compare(i, 2, "\\\\") == 0) {
      text += '\\', ++i;
    } else if (line.compare(i, 2, "\\-") == 0) {
      text += '-', ++i;
    } else if (line.compare(i, 2, "\\&") == 0) {
      ++i;
    } else if (line.compare(i, 4, "\\(aq") == 0) {
      text += '\'', i += 3;
    } else if (line.compare(i, 4, "\\(ga") == 0) {
      text += '`', i += 3;
    } else {
      ADD_FAILURE() << page << ": an escape the test does not read: " << line;
      return text;
    }
  }
  return text;
}

std::vector<Block> ManualPageBlocks(const std::string& page) {
  const std::string relative = "man/" + page + ".1.in";
  std::vector<Block> blocks;
  bool inBlock = false;
  for (const std::string& line : Lines(SourceText(relative))) {
    if (line == ".EX") {
      blocks.push_back({page + "(1)", {}});
      inBlock = true;
    } else if (line == ".EE") {
      inBlock = false;
    } else if (inBlock) {
      EXPECT_NE(line[0], '.') << relative << ": a request inside an example: " << line;
      blocks.back().lines.push_back(Unescaped(relative, line));
    }
  }
  EXPECT_FALSE(blocks.empty()) << relative << " has no example between .EX and .EE";
  return blocks;
}

// The lines of `text` indented by exactly `indent` blanks that follow the first line
// holding `heading`, up to the first line that is not so indented.
std::vector<std::string> IndentedAfter(const std::string& text, const std::string& heading,
                                       size_t indent) {
  std::vector<std::string> lines;
  bool after = false;
  const std::string blanks(indent, ' ');
  for (const std::string& line : Lines(text)) {
    if (!after) {
      after = line.find(heading) != std::string::npos;
      continue;
    }
    if (line.compare(0, indent, blanks) != 0 || line.size() <= indent || line[indent] == ' ') break;
    lines.push_back(line.substr(indent));
  }
  return lines;
}

// A line's backslashes that bash would take away: one outside quotes, before a letter
// or digit (C:\QBBS read as C:QBBS). Inside '...' a backslash is kept; inside "..."
// it is kept before anything but $, `, " and \.
bool LosesABackslash(const std::string& line) {
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote == '\'') {
      if (c == '\'') quote = 0;
    } else if (quote == '"') {
      if (c == '\\') ++i;
      if (c == '"') quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '#' && (i == 0 || line[i - 1] == ' ')) {
      return false;  // a comment
    } else if (c == '\\') {
      if (i + 1 == line.size() || std::isalnum(static_cast<unsigned char>(line[i + 1])))
        return true;
      ++i;
    }
  }
  return false;
}

// The README, then the documents of docs/ in the order of their names.
std::vector<std::string> Documents() {
  std::vector<std::string> documents;
  for (const auto& entry : fs::directory_iterator(PETREL_SOURCE_DIR "/docs"))
    documents.push_back("docs/" + entry.path().filename().string());
  std::sort(documents.begin(), documents.end());
  documents.insert(documents.begin(), "README.md");
  return documents;
}

// The place the examples run in: the copy of the tree with a blank in its path, the
// programs installed into a prefix, the sysop's home, and one sample board per source.
class Examples : public testing::Test {
 protected:
  testing_support::TempDir dir;
  const std::string clone = dir / "petrel clone";
  const std::string prefix = dir / "usr";
  const std::string home = dir / "home";
  int boards = 0;

  void SetUp() override {
    // The tree as a clone holds it: no build directory, no repository.
    fs::create_directories(clone);
    const fs::path build = fs::weakly_canonical(PETREL_BUILD_DIR);
    for (const auto& entry : fs::directory_iterator(PETREL_SOURCE_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("build", 0) == 0 || name == ".git" ||
          fs::weakly_canonical(entry.path()) == build)
        continue;
      fs::copy(entry.path(), clone + "/" + name,
               fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    fs::create_directories(home);
    RunOptions install;
    install.args = {"--install", PETREL_BUILD_DIR, "--prefix", prefix};
    RunResult i = RunProgram(PETREL_CMAKE, install);
    ASSERT_EQ(i.exitCode, 0) << i.out << i.err;
    ASSERT_TRUE(testing_support::PathExists(prefix + "/share/petrel/dos/PETREL.COM"))
        << "PETREL.COM not built: install nasm";
  }

  // A sample board on which petrelset has run in C:\QBBS and petrel for the caller in
  // record 2, as a board that is set up; its directory has no blank, as /srv/bbs.
  std::string SetUpBoard() {
    const std::string board = dir / ("bbs" + std::to_string(++boards));
    RunOptions make;
    make.args = {board};
    RunResult m = RunProgram(MAKE_SAMPLE_BOARD_BIN, make);
    EXPECT_EQ(m.exitCode, 0) << m.out << m.err;
    RunOptions set;
    set.cwd = board + "/QBBS";
    set.env = {{"PETREL_DRIVES", "C=" + board}, {"PETREL_PAUSE", "0"}};
    set.input = "C:\\TAG\nC:\\QBBS\\MSGBASE\n";
    RunResult s = RunProgram(prefix + "/bin/petrelset", set);
    EXPECT_EQ(s.exitCode, 0) << s.out << s.err;
    set.input.clear();
    set.args = {"1", "60", "2", "x", "x", "x", "14400", "C:\\QBBS", "C:\\TAG"};
    RunResult p = RunProgram(prefix + "/bin/petrel", set);
    EXPECT_EQ(p.exitCode, 0) << p.out << p.err;
    return board;
  }

  // Runs each block in a bash of its own, from the clone, the lines as printed (with
  // the board and the prefix put in), each one's exit code noted; a line must end 0.
  // Answers the output of all blocks.
  std::string Run(const std::vector<Block>& blocks, const std::string& board) {
    std::string output;
    for (const Block& block : blocks) {
      const std::string codes = dir / "codes";
      std::remove(codes.c_str());
      // The test's own lines: the exit codes to a file of the test's, and whatever the
      // block left running (a bridge started with &) ended with the block.
      std::string script = "exec 3>'" + codes + "'\ntrap 'kill $(jobs -p) 2>/dev/null' EXIT\n";
      std::vector<std::string> run;
      for (const std::string& line : block.lines) {
        if (line.empty() || WhyLeftOut(line)) continue;
        std::string input = "/dev/null";
        for (const Typed& t : kTyped)
          if (line == t.line) {
            input = dir / "typed";
            WriteFile(input, std::string(t.answers));
          }
        std::string pasted =
            Replaced(Replaced(line, "/srv/bbs", board), "/usr/share/", prefix + "/share/");
        script += "{ " + pasted + "\n} <'" + input + "'\necho $? >&3\n";
        run.push_back(line);
      }
      if (run.empty()) continue;
      // At the lowest priority: the README's builds use every core, beside tests that
      // time a call.
      RunOptions o;
      o.args = {"-n", "19", "/bin/bash", "-c", script};
      o.cwd = clone;
      const char* path = std::getenv("PATH");
      o.env = {{"HOME", home}, {"PATH", prefix + "/bin:" + (path ? path : "/usr/bin:/bin")}};
      o.unsetEnv = {"PETREL_DRIVES", "PETREL_BRIDGE_PETREL", "PETREL_PAUSE"};
      o.timeoutSeconds = 540;
      RunResult r = RunProgram("/usr/bin/nice", o);
      std::vector<std::string> ended = Lines(Text(ReadFile(codes)));
      EXPECT_EQ(ended.size(), run.size()) << block.source << ": not every line ran\n"
                                          << r.out << r.err;
      for (size_t i = 0; i < run.size() && i < ended.size(); ++i)
        EXPECT_EQ(ended[i], "0") << block.source << ": " << run[i] << "\n" << r.out << r.err;
      output += r.out;
    }
    return output;
  }
};

// Every example, run or not, keeps its DOS paths from bash and reads as bash; every
// line named as left out, or as waiting for answers, is still printed somewhere.
TEST(ExamplesAsPrinted, KeepTheirBackslashesAndTheLinesLeftOutAreStillPrinted) {
  std::vector<Block> blocks;
  for (const char* page : {"petrel", "petrelset", "petrel-bridge", "petrel-inspect"})
    for (const Block& b : ManualPageBlocks(page)) blocks.push_back(b);
  for (const std::string& d : Documents())
    for (const Block& b : MarkdownBlocks(d)) blocks.push_back(b);
  std::vector<std::string> all;
  for (const Block& b : blocks) {
    std::string script;
    for (const std::string& line : b.lines) {
      EXPECT_FALSE(LosesABackslash(line)) << b.source << ": bash takes a backslash of " << line;
      script += line + "\n";
      all.push_back(line);
    }
    RunOptions o;
    o.args = {"-n", "-c", script};
    RunResult r = RunProgram("/bin/bash", o);
    EXPECT_EQ(r.exitCode, 0) << b.source << ": not bash:\n" << script << r.err;
  }
  auto printed = [&](auto matches) {
    for (const std::string& line : all)
      if (matches(line)) return true;
    return false;
  };
  for (const LeftOut& l : kLeftOut)
    EXPECT_TRUE(printed([&](const std::string& line) {
      return line.find(l.part) != std::string::npos;
    })) << "no example holds \""
        << l.part << "\" any more";
  for (const Typed& t : kTyped)
    EXPECT_TRUE(printed([&](const std::string& line) { return line == t.line; })) << t.line;
  // The rule itself: what bash takes and what it keeps.
  EXPECT_TRUE(LosesABackslash("petrel 1 60 2 x x x 14400 C:\\QBBS C:\\TAG"));
  EXPECT_TRUE(LosesABackslash("petrel-bridge \"C:\\QBBS\" C:\\QBBS\\NODE1"));
  EXPECT_FALSE(LosesABackslash("petrel 1 60 2 x x x 14400 'C:\\QBBS' \"C:\\TAG\""));
  EXPECT_FALSE(LosesABackslash("printf 'C:\\\\TAG\\n' | petrelset  # C:\\TAG"));
}

TEST_F(Examples, TheManualPagesRunAsPrinted) {
  for (const char* page : {"petrel", "petrelset", "petrel-bridge", "petrel-inspect"}) {
    SCOPED_TRACE(page);
    std::string out = Run(ManualPageBlocks(page), SetUpBoard());
    if (std::string(page) == "petrel") {
      EXPECT_NE(out.find("EXITINFO.BBS, ALIAS.BBS, And COMBINED.BBS Files Written"),
                std::string::npos)
          << out;
    }
  }
}

// The --help of each installed program, as it prints it.
TEST_F(Examples, TheHelpTextsRunAsPrinted) {
  for (const char* program : {"petrel", "petrelset", "petrel-bridge", "petrel-inspect"}) {
    SCOPED_TRACE(program);
    RunOptions o;
    o.args = {"--help"};
    RunResult help = RunProgram(prefix + "/bin/" + program, o);
    ASSERT_EQ(help.exitCode, 0) << help.err;
    Block block{std::string(program) + " --help", IndentedAfter(help.out, "Examples", 4)};
    EXPECT_FALSE(block.lines.empty()) << help.out;
    for (const std::string& line : block.lines)
      EXPECT_FALSE(LosesABackslash(line)) << program << ": bash takes a backslash of " << line;
    Run({block}, SetUpBoard());
  }
}

// The README's blocks first (tools/demo among them, which builds into the clone's
// build/), then those of docs/, then the lines the demo ends with.
TEST_F(Examples, TheReadmeTheDocumentsAndTheDemosLastLinesRunAsPrinted) {
  std::string readme;
  for (const std::string& document : Documents()) {
    SCOPED_TRACE(document);
    std::string out = Run(MarkdownBlocks(document), SetUpBoard());
    if (document == "README.md") {
      readme = out;
      ASSERT_NE(out.find("petrel ended with exit code 0"), std::string::npos) << out;
    }
    // "The caller in record 4 gets the speed of her last line in the board's
    // CALLERS.LOG (2400)"
    if (document == "docs/setup.md") {
      EXPECT_NE(out.find("Connect speed          2400\n"), std::string::npos) << out;
    }
  }
  Block demo{"tools/demo's last lines", IndentedAfter(readme, "try it yourself", 5)};
  ASSERT_EQ(demo.lines.size(), 3u) << readme;
  EXPECT_EQ(demo.lines[0].rfind("cd '" + clone + "/build/demo-board/QBBS'", 0), 0u)
      << demo.lines[0];
  const std::string out = Run({demo}, SetUpBoard());
  // "her speed is that of her last line in CALLERS.LOG (2400)"
  EXPECT_NE(out.find("Connect speed          2400\n"), std::string::npos) << out;
}

}  // namespace
