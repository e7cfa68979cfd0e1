// The door step with DOSBox-X's DOS clock set apart from the host's. DOSBox 0.74 has
// no TIME and leaves the host's time on the files DOS writes, so this test is
// registered for DOSBox-X alone.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/bridge/bridge_support.h"
#include "tests/dosbox/door_step.h"
#include "tests/dosbox/dosbox_support.h"
#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using door_step::BoardInDosBox;
using door_step::DoorStep;
using door_step::DoorStepErrorlevel;
using door_step::DosBoxRun;
using door_step::kCommandLine;
using testing_support::ReadFile;
using testing_support::Text;

// DOSBox-X stamps the files DOS writes with its own DOS clock, which a sysop's `TIME`
// (or a host suspended, a window paused) sets apart from the host's: a door step with
// the DOS clock an hour behind or ahead is served as any other. The emulator runs in
// UTC, so that the DOS time set is the host's time and the offset.
struct ClockCase {
  const char* name;
  int offset;  // seconds, DOS clock less the host's
};

class DosBoxClock : public testing::TestWithParam<ClockCase> {};

TEST_P(DosBoxClock, ADosClockAnHourOffChangesNothing) {
  const int offset = GetParam().offset;
  BoardInDosBox b;
  b.StartBridge();
  b.dosbox.env["TZ"] = "UTC0";
  std::time_t dos = std::time(nullptr) + offset;
  std::tm t{};
  gmtime_r(&dos, &t);
  char date[32], time[32];
  std::strftime(date, sizeof date, "date %m/%d/%Y", &t);
  std::strftime(time, sizeof time, "time %H:%M:%S", &t);
  DosBoxRun run = b.dosbox.Run(DoorStep(kCommandLine, {date, time}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DoorStepErrorlevel(b.C()), "0") << b.bridge.Log();
  EXPECT_NE(Text(ReadFile(b.C() + "/OUT.TXT")).find("Files Written"), std::string::npos)
      << Text(ReadFile(b.C() + "/OUT.TXT"));
  EXPECT_EQ(faults::FilesNamed(b.C(), {"EXITINFO.BBS"}).size(), 2u);
  EXPECT_NE(b.bridge.Log().find(" user 2: exit 0 in "), std::string::npos) << b.bridge.Log();
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.C() + "/qbbs"), std::vector<std::string>{});
  // The clock was off: the screen's file, written by DOS, bears the DOS time.
  auto written = fs::last_write_time(b.C() + "/OUT.TXT");
  double off = std::chrono::duration<double>(written - fs::file_time_type::clock::now()).count();
  EXPECT_NEAR(off, offset, 60);
  EXPECT_EQ(b.bridge.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Offsets, DosBoxClock,
                         testing::Values(ClockCase{"AnHourBehind", -3600},
                                         ClockCase{"AnHourAhead", 3600}),
                         [](const testing::TestParamInfo<ClockCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
