// The converter's run state: what the dialogue settled and the TAG files it opened,
// held for the whole run and handed to the four builders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/host_records.h"
#include "platform/dos_file.h"

struct ConverterRun {
  std::string StartDir;        // current directory at start-up, ending in "\"
  std::string SystemDir;       // TAG system directory, upper case, ending in "\"
  std::string MessageBaseDir;  // Hudson message base directory, upper case, ending in "\"
  bool ShareLoaded = false;
  HostStatusRecord Status{};
  // TAG's files, opened for reading only and kept open until the run ends.
  host::RecordFile ModemFile;         // MODEM.DAT, 4372-byte records
  host::RecordFile MessageBoardFile;  // MBOARDS.DAT, 505-byte records
  host::RecordFile UserFile;          // USER.LST, 585-byte records
};

// Where a TAG data file is taken from: SystemDir + name when the system directory
// holds it, otherwise the data directory the status record names for it + name
// (the bare name, relative to the current directory, when none does).
std::string HostFilePath(const ConverterRun& run, std::string_view fileName);

// Record n of USER.LST; a record not there in full stops the run with error 100.
void ReadUserRecord(ConverterRun& run, uint64_t n, HostUserRecord& user);
// The number of whole records of an open file (a trailing partial record is not one).
uint64_t CountRecords(host::RecordFile& file);
