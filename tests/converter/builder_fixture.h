// A ConverterRun over fixture files in a temporary directory, for the builders'
// function-level tests. The files are named by host paths, which are DOS paths on the
// default drive table (C: is "/").
#pragma once

#include <cstdlib>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "converter/converter_run.h"
#include "converter/tag_files.h"
#include "platform/drive_table.h"
#include "tests/converter/converter_fixtures.h"

namespace converter_fixtures {

struct BuilderBoard {
  testing_support::TempDir dir;
  converter::ConverterRun run;

  BuilderBoard() {
    unsetenv("PETREL_DRIVES");
    platform::ReloadDriveTable();
    testing_support::MakeDirs(dir / "out");
    run.startDir = dir / "out/";
    run.systemDir = dir / "tag/";
    run.messageBaseDir = "C:\\MSGS\\HUDSON\\";
  }

  // Writes the TAG files and opens MODEM.DAT, MBOARDS.DAT and USER.LST; a USER.LST of
  // two records or more is read into the run, as the first builder of a run does.
  void Open(const StatusFields& status, const ByteVec& modem, const ByteVec& boards,
            const ByteVec& users) {
    ByteVec st = StatusBytes(status);
    std::copy(st.begin(), st.end(), run.status.begin());
    testing_support::WriteFile(dir / "tag/MODEM.DAT", modem);
    testing_support::WriteFile(dir / "tag/MBOARDS.DAT", boards);
    testing_support::WriteFile(dir / "tag/USER.LST", users);
    for (auto [file, name, size] : {std::tuple{&run.modemFile, "tag/MODEM.DAT", 4372},
                                    std::tuple{&run.messageBoardFile, "tag/MBOARDS.DAT", 505},
                                    std::tuple{&run.userFile, "tag/USER.LST", 585}}) {
      platform::Result<platform::RecordFile> opened = platform::OpenRecordFile(dir / name, size);
      ASSERT_TRUE(opened.ok()) << name;
      *file = std::move(opened).value();
    }
    if (users.size() >= 2 * 585) {
      EXPECT_TRUE(converter::ReadSysopAndNewUser(run).ok());
    }
  }
};

}  // namespace converter_fixtures
