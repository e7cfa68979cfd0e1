// Drives the screen services from its arguments, one step per argument, in order:
//   start            StartScreen          mode         SetColourTextMode
//   clear            ClearScreen          m:C,R        MoveCursor(C, R)
//   w:BYTES          ScreenWrite          l:BYTES      ScreenWriteLine
//   fg:N / bg:N      SetTextColour / SetBackgroundColour
//   sleep:N          WaitMilliseconds     tone:N / stoptone
//   keys:N           N keys, each reported as "key K"
//   waiting / ahead  KeyWaiting / KeyTypedAhead, reported as "waiting 0|1"
//   spin             writes "." every 20 ms, forever
//   error:N,A        the run-time error stop of a fault N at the address A (hex)
//   io:OP|DOS|HOST|REASON|N|A   the stop of a failed result's fault at the address A
//   name:NAME        SetProgramName
//   ready            reports "ready" (the screen is started: typing may begin)
//   rows             reports "row R:TEXT" for every non-blank row and "cursor C,R"
// Reports are lines on standard error.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_time_error.h"
#include "common/screen.h"
#include "platform/console.h"

using namespace common;

namespace {

void Report(const std::string& line) { platform::WriteStderrLine(line); }

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

int Number(std::string_view text) { return std::atoi(std::string(text).c_str()); }

// A failure place given by its number, as only a test may name one.
FaultAddress Address(std::string_view hex) {
  return static_cast<FaultAddress>(std::strtoul(std::string(hex).c_str(), nullptr, 16));
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view step = argv[i];
    size_t colon = step.find(':');
    std::string_view verb = step.substr(0, colon);
    std::string_view arg = colon == std::string_view::npos ? "" : step.substr(colon + 1);
    if (verb == "start") {
      StartScreen();
    } else if (verb == "mode") {
      SetColourTextMode();
    } else if (verb == "clear") {
      ClearScreen();
    } else if (verb == "m") {
      auto p = Split(arg, ',');
      MoveCursor(static_cast<uint8_t>(Number(p[0])), static_cast<uint8_t>(Number(p[1])));
    } else if (verb == "w") {
      ScreenWrite(arg);
    } else if (verb == "l") {
      ScreenWriteLine(arg);
    } else if (verb == "fg") {
      SetTextColour(static_cast<uint8_t>(Number(arg)));
    } else if (verb == "bg") {
      SetBackgroundColour(static_cast<uint8_t>(Number(arg)));
    } else if (verb == "sleep") {
      WaitMilliseconds(static_cast<uint16_t>(Number(arg)));
    } else if (verb == "tone") {
      StartTone(static_cast<uint16_t>(Number(arg)));
    } else if (verb == "stoptone") {
      StopTone();
    } else if (verb == "keys") {
      for (int n = Number(arg); n > 0; --n) Report("key " + std::to_string(GetKeyCode()));
    } else if (verb == "waiting") {
      Report(std::string("waiting ") + (KeyWaiting() ? "1" : "0"));
    } else if (verb == "ahead") {
      Report(std::string("ahead ") + (KeyTypedAhead() ? "1" : "0"));
    } else if (verb == "spin") {
      for (;;) {
        ScreenWrite(".");
        WaitMilliseconds(20);
      }
    } else if (verb == "error") {
      auto p = Split(arg, ',');
      if (p.size() != 2) {
        Report("error: wants N,A");
        return 99;
      }
      platform::ExitProcess(RunTimeErrorStop(RunTimeFault::Code(Number(p[0]), Address(p[1]))));
    } else if (verb == "io") {
      auto p = Split(arg, '|');
      if (p.size() != 6) {
        Report("io: wants OP|DOS|HOST|REASON|N|A");
        return 99;
      }
      platform::Failure failure{Number(p[4]), p[0], p[1], p[2], p[3]};
      platform::ExitProcess(
          RunTimeErrorStop(RunTimeFault::FromIo(std::move(failure), Address(p[5]))));
    } else if (verb == "name") {
      SetProgramName(arg);
    } else if (verb == "ready") {
      Report("ready");
    } else if (verb == "rows") {
      for (int r = 1; r <= kScreenRows; ++r) {
        std::string text = ScreenRowText(r);
        if (text.find_first_not_of(' ') != std::string::npos)
          Report("row " + std::to_string(r) + ":" + text);
      }
      Report("cursor " + std::to_string(CursorColumn()) + "," + std::to_string(CursorRow()));
    } else {
      Report("unknown step " + std::string(step));
      return 99;
    }
  }
  return 0;
}
