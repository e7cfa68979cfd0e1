/*
 * Starts an emulator on a prepared drive C:, times it and ends it, and makes the batch lines that
 * record a door step's result on that drive. Start puts the programs, RUN.BAT and the
 * configuration in place before it launches the child, and Wait measures from the moment Start
 * noted. DoorStepErrorlevel reads what the lines from DoorStep left behind, so it belongs after
 * Wait or Run.
 */
#include "tests/dosbox/door_step.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

#include "tests/dosbox/dosbox_support.h"

namespace door_step {

using testing_support::ByteVec;
using testing_support::ReadFile;
using testing_support::WriteFile;

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

void DosBox::Start(const std::vector<std::string>& batch) {
  std::vector<std::string> dirs = {driveC_, scratch_};
  // The batch may mount further directories itself, and an emulator run inside a root of its own
  // needs those bound as well.
  for (const std::string& d : dosbox_test::MountedDirectories(batch)) dirs.push_back(d);
  dosbox_test::EmulatorCommand emulator =
      dosbox_test::HeadlessCommand(dosbox_test::TestEmulator(), dirs);
  ASSERT_EQ(emulator.missing, "");
  ByteVec com = ReadFile(PETREL_COM_PATH);
  ASSERT_FALSE(com.empty()) << "PETREL.COM not built (" << PETREL_COM_PATH << "): install nasm";
  WriteFile(driveC_ + "/PETREL.COM", com);
  ByteVec brk = ReadFile(BRK_COM_PATH);
  ASSERT_FALSE(brk.empty()) << "BRK.COM not built: install nasm";
  WriteFile(driveC_ + "/BRK.COM", brk);
  ByteVec scr = ReadFile(SCR_COM_PATH);
  ASSERT_FALSE(scr.empty()) << "SCR.COM not built: install nasm";
  WriteFile(driveC_ + "/SCR.COM", scr);
  ByteVec flg = ReadFile(FLG_COM_PATH);
  ASSERT_FALSE(flg.empty()) << "FLG.COM not built: install nasm";
  WriteFile(driveC_ + "/FLG.COM", flg);
  WriteFile(driveC_ + "/RUN.BAT", dosbox_test::Batch(batch));
  testing_support::MakeDirs(scratch_ + "/home");
  std::string conf = scratch_ + "/dosbox.conf";
  WriteFile(conf, dosbox_test::DosBoxConf(driveC_, "RUN.BAT"));
  std::string log = scratch_ + "/dosbox.log";
  testing_support::BackgroundChild::Options options;
  options.args = emulator.args;
  options.args.insert(options.args.end(), {"-conf", conf});
  options.env = dosbox_test::HeadlessEnvironment(scratch_ + "/home");
  // insert keeps a key that is already there, so env can add TZ, say, but does not replace HOME or
  // the SDL drivers.
  options.env.insert(env.begin(), env.end());
  options.cwd = scratch_;
  options.logPath = log;
  start_ = Clock::now();
  child_.Start(emulator.program, options);
}

DosBoxRun DosBox::Wait(int timeoutSeconds) {
  DosBoxRun r;
  // When an assertion ended Start early there is no child, and exitCode stays -1.
  if (!child_.Running()) return r;
  // The limit counts from Start: of 120 s, a Wait called 50 s later has 70 s left, and one called
  // past the limit gets 0, not a negative time.
  auto left = start_ + std::chrono::seconds(timeoutSeconds) - Clock::now();
  r.exitCode = child_.WaitForExit(static_cast<int>(
      std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
  if (r.exitCode < 0) {
    r.exitCode = child_.Stop(SIGKILL);
    ADD_FAILURE() << "DOSBox still running after " << timeoutSeconds << " s";
  }
  r.seconds = SecondsSince(start_);
  return r;
}

DosBoxRun DosBox::Run(const std::vector<std::string>& batch) {
  Start(batch);
  return Wait();
}

void DosBox::Kill() { child_.Stop(SIGKILL); }

std::vector<std::string> DoorStep(const std::string& commandLine,
                                  const std::vector<std::string>& before) {
  std::vector<std::string> lines = before;
  lines.push_back(commandLine + " > C:\\OUT.TXT");
  // The capture follows the command directly, since a command in between could change the
  // errorlevel.
  for (const std::string& l : dosbox_test::CaptureErrorlevel("EL.TXT")) lines.push_back(l);
  return lines;
}

std::string DoorStepErrorlevel(const std::string& driveC) {
  return dosbox_test::Errorlevel(driveC + "/EL.TXT");
}

void BoardInDosBox::StartBridge(const std::vector<std::string>& nodes, const std::string& petrel,
                                std::map<std::string, std::string> env) {
  std::vector<std::string> args = {"--petrel", petrel};
  args.insert(args.end(), nodes.begin(), nodes.end());
  // Set after the caller's entries, so drive C: is this board whatever env held.
  env["PETREL_DRIVES"] = "C=" + C();
  bridge.Start(args, env, scratch / "bridge.log");
  ASSERT_TRUE(bridge.WaitForLog("SIGTERM or SIGINT ends the service", 10000)) << bridge.Log();
}

}  // namespace door_step
