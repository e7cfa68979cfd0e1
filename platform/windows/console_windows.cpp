// The console on Windows: standard output and input, the keyboard, Ctrl-C and
// Ctrl-Break, the console window closed, sleeping and the local clock (the exit is
// console.cpp, the same on every side).
//
// A console on standard output gets virtual-terminal processing, so that the screen's
// escape sequences and colours act as at a Linux terminal, and the text is written as
// UTF-16 (WriteConsoleW), whatever the console's code page. A console on standard
// input is read as key events: characters as their bytes (UTF-8), the keys that
// send escape sequences at a terminal (arrows, Home, End, Ins, Del, Page Up and Down,
// F1 to F12) as those sequences, so the keyboard layer reads them as on Linux. The
// modes found at the start are put back at every way out: the exit, Ctrl-Break acted
// on, a crash, and the console window closed (or the user logging off).
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/console_internal.h"
#include "platform/output_file.h"
#include "platform/windows/windows_text.h"

namespace platform {

namespace {

std::atomic<int> gBreakFlag{0};
HANDLE gBreakEvent = nullptr;  // set with the flag, so a wait for a key ends

HANDLE In() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE Out() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// The console's modes as found, put back by RestoreConsole.
std::atomic<bool> gInputSaved{false}, gOutputSaved{false};
DWORD gSavedInputMode = 0, gSavedOutputMode = 0;
bool gAtExitInstalled = false;

void (*volatile gSignalCleanUp)() = nullptr;
bool gHandlersInstalled = false;

void RestoreAtExit() { RestoreConsole(); }

void EnsureAtExit() {
  if (gAtExitInstalled) return;
  std::atexit(RestoreAtExit);
  gAtExitInstalled = true;
}

HANDLE BreakEvent() {
  if (gBreakEvent == nullptr) gBreakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return gBreakEvent;
}

// The console's output in virtual-terminal mode, once.
void PrepareConsoleOutput() {
  if (gOutputSaved.load()) return;
  DWORD mode = 0;
  if (!GetConsoleMode(Out(), &mode)) return;
  gSavedOutputMode = mode;
  gOutputSaved = true;
  EnsureAtExit();
  SetConsoleMode(Out(), mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void WriteAll(HANDLE h, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
    if (!WriteFile(h, data + done, want, &n, nullptr) || n == 0) return;  // nowhere to report
    done += n;
  }
}

// The end of the program from outside (the window closed, log-off, shut-down): the
// clean-up the exit would make. Windows ends the process when the handler returns.
void EndCleanly() {
  RemoveUnfinishedOutputs();
  if (void (*cleanUp)() = gSignalCleanUp) cleanUp();
  RestoreConsole();
}

bool gBreakHandlerWanted = false;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (!gBreakHandlerWanted) return FALSE;
      gBreakFlag = 1;
      SetEvent(BreakEvent());
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      EndCleanly();
      // As Windows ends a program whose console goes away.
      ::ExitProcess(STATUS_CONTROL_C_EXIT);
    default: return FALSE;
  }
}

bool gConsoleHandlerSet = false;
void SetConsoleHandlerOnce() {
  if (gConsoleHandlerSet) return;
  gConsoleHandlerSet = true;
  BreakEvent();
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  EndCleanly();
  return EXCEPTION_CONTINUE_SEARCH;
}

// ---- The keyboard -----------------------------------------------------------------

std::deque<unsigned char> gKeyBytes;  // bytes of keys read, not yet taken

const char* SequenceForKey(WORD key) {
  switch (key) {
    case VK_UP: return "\x1b[A";
    case VK_DOWN: return "\x1b[B";
    case VK_RIGHT: return "\x1b[C";
    case VK_LEFT: return "\x1b[D";
    case VK_HOME: return "\x1b[H";
    case VK_END: return "\x1b[F";
    case VK_INSERT: return "\x1b[2~";
    case VK_DELETE: return "\x1b[3~";
    case VK_PRIOR: return "\x1b[5~";
    case VK_NEXT: return "\x1b[6~";
    case VK_F1: return "\x1bOP";
    case VK_F2: return "\x1bOQ";
    case VK_F3: return "\x1bOR";
    case VK_F4: return "\x1bOS";
    case VK_F5: return "\x1b[15~";
    case VK_F6: return "\x1b[17~";
    case VK_F7: return "\x1b[18~";
    case VK_F8: return "\x1b[19~";
    case VK_F9: return "\x1b[20~";
    case VK_F10: return "\x1b[21~";
    case VK_F11: return "\x1b[23~";
    case VK_F12: return "\x1b[24~";
    default: return nullptr;
  }
}

wchar_t gHighSurrogate = 0;

// Takes the console's waiting input events and keeps the bytes of the keys pressed.
void TakeConsoleEvents() {
  DWORD waiting = 0;
  // A wait on the console, even one that does not wait, first: a console that lies on
  // a terminal of another system (wine's, on a Linux terminal) takes the keys typed
  // there only while its program waits on it, and counts none before.
  while (WaitForSingleObject(In(), 0) != WAIT_FAILED &&
         GetNumberOfConsoleInputEvents(In(), &waiting) && waiting > 0) {
    INPUT_RECORD records[64];
    DWORD n = 0;
    if (!ReadConsoleInputW(In(), records, 64, &n) || n == 0) return;
    for (DWORD i = 0; i < n; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      if (!key.bKeyDown) continue;
      for (WORD r = 0; r < std::max<WORD>(key.wRepeatCount, 1); ++r) {
        wchar_t c = key.uChar.UnicodeChar;
        if (c == 0) {
          if (const char* seq = SequenceForKey(key.wVirtualKeyCode)) {
            for (const char* p = seq; *p; ++p) gKeyBytes.push_back(static_cast<unsigned char>(*p));
          }
          continue;
        }
        std::wstring text;
        if (c >= 0xD800 && c < 0xDC00) {
          gHighSurrogate = c;
          continue;
        }
        if (c >= 0xDC00 && c < 0xE000 && gHighSurrogate != 0) text += gHighSurrogate;
        gHighSurrogate = 0;
        text += c;
        for (char b : Utf8FromWide(text)) gKeyBytes.push_back(static_cast<unsigned char>(b));
      }
    }
  }
}

// Standard input that is not a console: a pipe tells how many bytes wait; at its end
// (or on an error) a read does not wait either. A file is always ready.
bool PipeOrFileReady(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_PIPE) return true;
  DWORD available = 0;
  if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) return true;
  return available > 0;
}

}  // namespace

bool StdoutIsTerminal() { return IsConsole(Out()); }
bool StdinIsTerminal() { return IsConsole(In()); }

void WriteStdout(std::string_view bytes) {
  if (bytes.empty()) return;
  if (IsConsole(Out())) {
    PrepareConsoleOutput();
    std::wstring wide = WideFromUtf8(bytes);
    size_t done = 0;
    while (done < wide.size()) {
      DWORD n = 0;
      DWORD want = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 1u << 14));
      if (!WriteConsoleW(Out(), wide.data() + done, want, &n, nullptr) || n == 0) return;
      done += n;
    }
    return;
  }
  WriteAll(Out(), bytes.data(), bytes.size());
}

void WriteStderrLine(std::string_view line) {
  std::string text = Printable(line);
  text += '\n';
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (IsConsole(err)) {
    std::wstring wide = WideFromUtf8(text);
    DWORD n = 0;
    WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &n, nullptr);
    return;
  }
  WriteAll(err, text.data(), text.size());
}

// Keys one at a time, no echo, no line editing; Ctrl-C and Ctrl-Break still reach
// the handler (processed input).
void EnterRawMode() {
  if (!StdinIsTerminal()) return;
  DWORD mode = 0;
  if (!GetConsoleMode(In(), &mode)) return;
  if (!gInputSaved.load()) {
    gSavedInputMode = mode;
    gInputSaved = true;
  }
  EnsureAtExit();
  SetConsoleHandlerOnce();
  SetConsoleMode(In(), ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS |
                           (mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE)));
  PrepareConsoleOutput();
}

namespace {

void WaitForAKey() {
  HANDLE in = In();
  FlushConsoleInputBuffer(in);
  static constexpr char kAsk[] = "\nPress a key to close this window.\n";
  DWORD written = 0;
  WriteFile(Out(), kAsk, sizeof kAsk - 1, &written, nullptr);
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(in, &record, 1, &read) || read == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace

void WaitForAKeyAtTheEndIfTheConsoleIsOwn() {
  if (!IsConsole(In()) || !IsConsole(Out())) return;
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  std::atexit(WaitForAKey);
}

void RestoreConsole() {
  if (gInputSaved.exchange(false)) SetConsoleMode(In(), gSavedInputMode);
  if (gOutputSaved.exchange(false)) SetConsoleMode(Out(), gSavedOutputMode);
}

void InstallBreakHandler() {
  gBreakHandlerWanted = true;
  SetConsoleHandlerOnce();
}

// What Windows has of the signals that Linux sends: the console window closed, log-off
// and shut-down end the program cleanly (the handler above); a crash makes the same
// clean-up first. No error box waits for a click: a missing disk or a crash is
// reported, never shown in a window that an unattended board would wait on.
void InstallSignalHandlers() {
  if (gHandlersInstalled) return;
  if (FuzzingModeOn()) return;
  gHandlersInstalled = true;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetConsoleHandlerOnce();
  SetUnhandledExceptionFilter(OnCrash);
}

void SetSignalCleanUp(void (*cleanUp)()) { gSignalCleanUp = cleanUp; }

bool BreakRequested() { return gBreakFlag.load() != 0; }
void ClearBreakRequest() {
  gBreakFlag = 0;
  if (gBreakEvent != nullptr) ResetEvent(gBreakEvent);
}

bool InputReady(int timeoutMs) {
  if (!gKeyBytes.empty()) return true;
  HANDLE in = In();
  if (IsConsole(in)) {
    ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
      TakeConsoleEvents();
      if (!gKeyBytes.empty()) return true;
      ULONGLONG now = GetTickCount64();
      if (now >= end || BreakRequested()) return false;
      HANDLE waits[2] = {in, BreakEvent()};
      WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(end - now));
    }
  }
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return true;
  ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (PipeOrFileReady(in)) return true;
    if (GetTickCount64() >= end || BreakRequested()) return false;
    Sleep(10);
  }
}

int ReadInputByte() {
  HANDLE in = In();
  if (IsConsole(in)) {
    for (;;) {
      if (!gKeyBytes.empty()) {
        int b = gKeyBytes.front();
        gKeyBytes.pop_front();
        return b;
      }
      if (BreakRequested()) return -2;
      HANDLE waits[2] = {in, BreakEvent()};
      DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (which == WAIT_OBJECT_0 + 1) return -2;
      if (which != WAIT_OBJECT_0) return -1;
      TakeConsoleEvents();
    }
  }
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return -1;
  // A pipe is waited on in short sleeps, so that Ctrl-Break ends the wait.
  if (GetFileType(in) == FILE_TYPE_PIPE) {
    while (!PipeOrFileReady(in)) {
      if (BreakRequested()) return -2;
      Sleep(10);
    }
  }
  unsigned char byte = 0;
  DWORD n = 0;
  if (!ReadFile(in, &byte, 1, &n, nullptr) || n == 0) return -1;
  return byte;
}

void DiscardPendingInput() {
  if (!StdinIsTerminal()) return;
  TakeConsoleEvents();
  gKeyBytes.clear();
}

void SleepMilliseconds(unsigned ms) {
  if (FuzzingModeOn()) return;
  Sleep(ms);
}

LocalDateTime Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return LocalDateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace platform
