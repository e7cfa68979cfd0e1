// What an install and the Debian package put where the sysop finds it: the service
// unit names the installed bridge by its full path, runs as the board's user and
// passes systemd-analyze verify; the manual pages are compressed and name the
// installed protocol document; the README is installed with docs/ beside it; the
// package passes lintian without an error or a warning, and installs, upgrades and
// goes away cleanly on a scratch root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/tools_fixtures.h"

namespace {

using testing_support::ByteVec;
using testing_support::MakeDirs;
using testing_support::PathExists;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;

std::string Text(const ByteVec& bytes) { return std::string(bytes.begin(), bytes.end()); }

RunResult RunTool(const std::string& program, std::vector<std::string> args,
                  std::map<std::string, std::string> env = {}) {
  RunOptions o;
  o.args = std::move(args);
  o.env = std::move(env);
  o.timeoutSeconds = 240;
  return RunProgram(program, o);
}

// The README and every document of docs/ it links, installed as they are in the tree,
// docs/ beside the README so that its links lead to them.
void ExpectTheDocuments(const std::string& docDir) {
  std::vector<std::string> documents = {"README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(PETREL_SOURCE_DIR "/docs"))
    documents.push_back("docs/" + entry.path().filename().string());
  EXPECT_GT(documents.size(), 1u);
  for (const std::string& name : documents) {
    ASSERT_TRUE(PathExists(docDir + "/" + name)) << name;
    EXPECT_EQ(ReadFile(docDir + "/" + name), ReadFile(PETREL_SOURCE_DIR "/" + name)) << name;
  }
}

// A page compressed as Debian has it: gzip at the highest level (XFL 2), no time
// stamp in the header (gzip -n), and the text it holds.
std::string Gunzipped(const std::string& path) {
  ByteVec bytes = ReadFile(path);
  EXPECT_GE(bytes.size(), 10u) << path;
  if (bytes.size() < 10) return {};
  EXPECT_EQ(bytes[0], 0x1f) << path;
  EXPECT_EQ(bytes[1], 0x8b) << path;
  EXPECT_EQ(bytes[2], 8) << path;  // deflate
  EXPECT_EQ((ByteVec{bytes[4], bytes[5], bytes[6], bytes[7]}), (ByteVec{0, 0, 0, 0})) << path;
  EXPECT_EQ(bytes[8], 2) << path;  // the highest compression
  RunResult r = RunTool("/bin/gzip", {"-dc", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// systemd-analyze verify on the unit file as installed; the suite's packages bring
// it, and in CI it must be there.
void ExpectUnitVerifies(const std::string& unitPath) {
  const bool have = access("/usr/bin/systemd-analyze", X_OK) == 0;
  if (!have) {
    if (testing_support::InCi()) ADD_FAILURE() << "in CI: systemd-analyze is missing (systemd)";
    return;
  }
  RunResult v = RunTool("/usr/bin/systemd-analyze", {"verify", unitPath});
  EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
  EXPECT_EQ(v.err, "") << v.err;
}

// What the unit must say wherever it is installed; `execStart` is the line expected.
void ExpectUnit(const std::string& unit, const std::string& execStart) {
  EXPECT_NE(unit.find("\n" + execStart + "\n"), std::string::npos) << unit;
  // The board's user, the instance's name: never root unless asked for by name.
  EXPECT_NE(unit.find("\n[Service]\nUser=%i\n"), std::string::npos) << unit;
  EXPECT_EQ(unit.find("User=root"), std::string::npos) << unit;
  EXPECT_NE(unit.find("\nEnvironmentFile=/etc/default/petrel-bridge-%i\n"), std::string::npos)
      << unit;
  // Before every emulator's service of the user and of the machine.
  EXPECT_NE(unit.find("\nBefore=dosbox@%i.service dosbox-x@%i.service dosemu@%i.service "
                      "dosbox.service dosbox-x.service dosemu.service\n"),
            std::string::npos)
      << unit;
  EXPECT_NE(unit.find("\n[Install]\nWantedBy=multi-user.target\n"), std::string::npos) << unit;
  // Each section once, in this order, and every setting in one of them.
  std::vector<std::string> sections;
  std::istringstream lines(unit);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[')
      sections.push_back(line);
    else
      EXPECT_FALSE(sections.empty()) << "a setting before the first section: " << line;
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"[Unit]", "[Service]", "[Install]"})) << unit;
}

// The package made with cpack as the Install section says, into `out`; its path.
std::string MakePackage(const testing_support::TempDir& out) {
  RunResult c =
      RunTool(PETREL_CPACK, {"--config", PETREL_BUILD_DIR "/CPackConfig.cmake", "-B", out.path()});
  EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
  const std::string deb = out / ("petrel_" PETREL_EXPECTED_VERSION "_" +
                                 std::string(tools_test::kMachine.debian) + ".deb");
  EXPECT_TRUE(PathExists(deb)) << c.out;
  return deb;
}

// A prefix with a blank (and a "%", systemd's specifier sign) in it: ExecStart quotes
// the full path and doubles the "%", and systemd-analyze finds the program there.
TEST(Package, APrefixInstallNamesItsOwnPathsInTheUnitAndThePages) {
  testing_support::TempDir dir;
  const std::string prefix = dir / "board tools/50%";
  RunResult r = RunTool(PETREL_CMAKE, {"--install", PETREL_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  const std::string unitPath = prefix + "/lib/systemd/system/petrel-bridge@.service";
  ExpectUnit(Text(ReadFile(unitPath)), "ExecStart=\"" + dir.path() +
                                           "/board tools/50%%/bin/petrel-bridge\" "
                                           "$PETREL_BRIDGE_DIRS");
  ExpectUnitVerifies(unitPath);

  for (const char* page : {"petrel", "petrelset", "petrel-inspect", "petrel-bridge"}) {
    const std::string path = prefix + "/share/man/man1/" + page + ".1.gz";
    std::string text = Gunzipped(path);
    EXPECT_EQ(text.rfind(".TH ", 0), 0u) << page;
    EXPECT_NE(text.find("Petrel " PETREL_EXPECTED_VERSION), std::string::npos) << page;
    EXPECT_EQ(text.find("%PETREL_"), std::string::npos) << page << ": a place left unfilled";
    EXPECT_FALSE(PathExists(prefix + "/share/man/man1/" + page + ".1")) << page;
  }
  std::string bridgePage = Gunzipped(prefix + "/share/man/man1/petrel-bridge.1.gz");
  for (const std::string& named : {prefix + "/share/doc/petrel/PROTOCOL.md", unitPath,
                                   prefix + "/share/doc/petrel/petrel-bridge.default"}) {
    EXPECT_NE(bridgePage.find(named), std::string::npos) << named << "\n" << bridgePage;
    EXPECT_TRUE(PathExists(named)) << named;
  }
  ExpectTheDocuments(prefix + "/share/doc/petrel");
}

// The package, built with cpack as the Install section says: its files in /usr, the
// unit naming /usr/bin/petrel-bridge, the pages compressed and naming the protocol
// document where the package puts it, a copyright file and a changelog, a maintainer
// with an address, the maintainer scripts, and lintian without an error or a warning
// (a cross-built package's statically linked programs are overridden, with the
// reason).
TEST(Package, TheDebianPackageIsAsDebianExpectsIt) {
  testing_support::TempDir out;
  const std::string deb = MakePackage(out);
  ASSERT_TRUE(PathExists(deb));

  RunResult fields = RunTool("/usr/bin/dpkg-deb", {"--field", deb, "Maintainer", "Package"});
  ASSERT_EQ(fields.exitCode, 0) << fields.err;
  EXPECT_NE(fields.out.find("Maintainer: Petrel developers <petrel@example.org>\n"),
            std::string::npos)
      << fields.out;

  const std::string root = out / "root";
  RunResult x = RunTool("/usr/bin/dpkg-deb", {"-x", deb, root});
  ASSERT_EQ(x.exitCode, 0) << x.err;
  for (const char* file :
       {"usr/bin/petrel", "usr/bin/petrelset", "usr/bin/petrel-inspect", "usr/bin/petrel-bridge",
        "usr/share/petrel/dos/PETREL.COM", "usr/share/doc/petrel/copyright",
        "usr/share/doc/petrel/changelog.gz", "usr/share/doc/petrel/PROTOCOL.md",
        "usr/share/doc/petrel/petrel-bridge.default",
        "usr/lib/systemd/system/petrel-bridge@.service"})
    EXPECT_TRUE(PathExists(root + "/" + file)) << file;
  ExpectTheDocuments(root + "/usr/share/doc/petrel");
  ExpectUnit(Text(ReadFile(root + "/usr/lib/systemd/system/petrel-bridge@.service")),
             "ExecStart=/usr/bin/petrel-bridge $PETREL_BRIDGE_DIRS");
  std::string bridgePage = Gunzipped(root + "/usr/share/man/man1/petrel-bridge.1.gz");
  EXPECT_NE(bridgePage.find(".IR /usr/share/doc/petrel/PROTOCOL.md ,\n"), std::string::npos)
      << bridgePage;
  EXPECT_NE(Gunzipped(root + "/usr/share/doc/petrel/changelog.gz")
                .rfind("petrel (" PETREL_EXPECTED_VERSION ") unstable; urgency=medium\n", 0),
            std::string::npos);
  std::string copyright = Text(ReadFile(root + "/usr/share/doc/petrel/copyright"));
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/"
                            "copyright-format/1.0/\n",
                            0),
            0u)
      << copyright;

  // The maintainer scripts, as the sources hold them, executable as Debian wants them.
  const std::string control = out / "control";
  RunResult e = RunTool("/usr/bin/dpkg-deb", {"--control", deb, control});
  ASSERT_EQ(e.exitCode, 0) << e.err;
  for (const char* script : {"postinst", "prerm", "postrm"}) {
    EXPECT_EQ(ReadFile(control + "/" + script),
              ReadFile(std::string(PETREL_SOURCE_DIR "/cmake/debian/") + script))
        << script;
    EXPECT_EQ(access((control + "/" + script).c_str(), X_OK), 0) << script;
  }

  const bool haveLintian = access("/usr/bin/lintian", X_OK) == 0;
  PETREL_REQUIRE_REAL_CAUSE(haveLintian, "lintian is not installed");
  RunResult l = RunTool("/usr/bin/lintian", {"--fail-on", "error,warning", deb});
  EXPECT_EQ(l.exitCode, 0) << l.out << l.err;
  for (const char* level : {"E: ", "W: "}) {
    EXPECT_NE(l.out.rfind(level, 0), 0u) << l.out;
    EXPECT_EQ(l.out.find(std::string("\n") + level), std::string::npos) << l.out;
  }
}

// The package's life on a scratch root (tests/tools/package_lifecycle.sh: an overlay
// over this machine's root, so the machine is left as it was): installed, two
// instances enabled, installed again over itself, removed, purged. The links stay
// through the upgrade and go with the removal, a link to another install's unit
// stays, and nothing is left in the root but dpkg's own records.
TEST(Package, InstallsUpgradesAndGoesAwayCleanlyOnAScratchRoot) {
  PETREL_REQUIRE_REAL_CAUSE(geteuid() == 0, "the scratch root is an overlay mount: needs root");
  PETREL_REQUIRE_REAL_CAUSE(access("/usr/bin/systemctl", X_OK) == 0,
                            "systemctl is missing (systemd)");
  testing_support::TempDir out;
  const std::string deb = MakePackage(out);
  ASSERT_TRUE(PathExists(deb));
  RunResult r = RunTool("/bin/sh", {PETREL_SOURCE_DIR "/tests/tools/package_lifecycle.sh", deb});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string wants = "/etc/systemd/system/multi-user.target.wants/";
  const std::string other =
      wants + "petrel-bridge@other.service -> /opt/board2/petrel-bridge@.service (a file)\n";
  const std::string enabled =
      wants + "petrel-bridge@bbs.service -> /lib/systemd/system/petrel-bridge@.service (a file)\n" +
      wants +
      "petrel-bridge@nodes.service -> /lib/systemd/system/petrel-bridge@.service (a file)\n" +
      other + "petrel-bridge@bbs: enabled\n";
  EXPECT_EQ(r.out, "== installed\n" + other + "== enabled\n" + enabled + "== upgraded\n" + enabled +
                       "== removed\n" + other + "== purged\n" + other +
                       "dpkg: dpkg-query: no packages found matching petrel\n"
                       "== left in the root\n")
      << r.err;
}

}  // namespace
