// A child program on Windows: its command line quoted by the C runtime's rules
// (windows_command_line.h), so each parameter reaches it exactly and no shell reads it; its
// standard output and standard error each a pipe read without waiting (PeekNamedPipe);
// standard input NUL. All
// children lie in one job object with this process, made to kill whatever is in it
// when its last handle closes: Windows closes that handle when this process ends,
// however it ends, so no petrel outlives the bridge. A Ctrl-C at the bridge's console does not
// reach a child (it has no console: CREATE_NO_WINDOW).
#include "platform/child_process.h"
#include "platform/dos_errors.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/windows_command_line.h"
#include "platform/windows/windows_handles.h"
#include "platform/windows/windows_text.h"

namespace platform {

namespace {

HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
intptr_t FromHandle(HANDLE h) { return reinterpret_cast<intptr_t>(h); }

// The job of this process's children, made once and never closed by hand. This
// process puts itself in it, so that each child is born in it (a child started
// suspended and put in the job afterwards could outlive a bridge killed in between);
// where Windows does not let it (no nested jobs), each child is put in it before it
// first runs.
HANDLE ChildrenJob() {
  static HANDLE job = [] {
    HANDLE j = CreateJobObjectW(nullptr, nullptr);
    if (j == nullptr) return j;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(j);
      return HANDLE{nullptr};
    }
    AssignProcessToJobObject(j, GetCurrentProcess());
    return j;
  }();
  return job;
}

bool SameEnvironmentName(std::wstring_view entry, std::wstring_view name) {
  if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
  return SamePath(entry.substr(0, name.size()), name);
}

// This process's environment with `environment` set on top, as CreateProcessW takes
// it (names compared without regard to case, as Windows does).
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& environment) {
  std::vector<std::wstring> names;
  for (const auto& [name, value] : environment) names.push_back(WideFromUtf8(name));
  std::wstring block;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* e = strings; *e != L'\0'; e += wcslen(e) + 1) {
      std::wstring_view entry(e);
      bool replaced = std::any_of(names.begin(), names.end(), [&](const std::wstring& n) {
        return SameEnvironmentName(entry, n);
      });
      if (!replaced) block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : environment)
    block.append(WideFromUtf8(name + "=" + value)).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// A failure to start, its reason the whole sentence.
Failure NotStarted(DWORD error, const std::string& program, std::string sentence) {
  return Failure{DosErrorFromWindowsOpenError(error), "run", "", program, std::move(sentence)};
}

}  // namespace

// Its handle is closed whether it has gone by now or not: never waited for.
void ChildProcess::EndChild::operator()(intptr_t process) const {
  TerminateProcess(AsHandle(process), 1);
  CloseHandle(AsHandle(process));
}

Result<ChildProcess> ChildProcess::Start(
    const std::string& program, const std::vector<std::string>& args,
    const std::string& workingDirectory,
    const std::vector<std::pair<std::string, std::string>>& environment,
    const FileIdentity* expectedDirectory) {
  if (program.find('"') != std::string::npos)
    return NotStarted(ERROR_INVALID_NAME, program,
                      "cannot run " + program + ": a program path cannot hold a quote");
  HANDLE job = ChildrenJob();
  if (job == nullptr) {
    DWORD e = GetLastError();
    return NotStarted(e, program, "cannot make a job object: " + WindowsReason(e));
  }
  // The working directory, held open without FILE_SHARE_DELETE until the child has
  // made it its own: it can be neither removed nor renamed, nor replaced by another,
  // in between, and it is checked to be the directory expected.
  std::wstring wideDirectory = FullWidePath(workingDirectory);
  HANDLE dirHandle = CreateFileW(wideDirectory.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dirHandle == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    return NotStarted(
        e, program, "cannot run " + program + " in " + workingDirectory + ": " + WindowsReason(e));
  }
  OwnedHandle<> dir(FromHandle(dirHandle));
  FileIdentity here;
  if (expectedDirectory != nullptr &&
      (!IdentityOf(dirHandle, here) || !(here == *expectedDirectory)))
    return NotStarted(
        ERROR_PATH_NOT_FOUND, program,
        "the working directory " + workingDirectory + " was replaced before petrel ran");
  std::string finalDirectory = FinalPathOf(dirHandle);
  std::wstring currentDirectory =
      WideFromUtf8(finalDirectory.empty() ? workingDirectory : finalDirectory);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // A pipe of 64 KB: a screen of petrel's fits whole, and the child seldom waits.
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 64 * 1024)) {
    DWORD e = GetLastError();
    return NotStarted(e, program, "cannot make a pipe: " + WindowsReason(e));
  }
  OwnedHandle<> output(FromHandle(readEnd)), outputWrite(FromHandle(writeEnd));
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE errorsEnd = nullptr, err = nullptr;
  if (!CreatePipe(&errorsEnd, &err, &inherit, 64 * 1024)) {
    DWORD e = GetLastError();
    return NotStarted(e, program, "cannot make a pipe: " + WindowsReason(e));
  }
  OwnedHandle<> errors(FromHandle(errorsEnd)), errorsWrite(FromHandle(err));
  SetHandleInformation(errorsEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  DWORD nulError = GetLastError();  // the reason when NUL could not be opened
  OwnedHandle<> input(nul == INVALID_HANDLE_VALUE ? -1 : FromHandle(nul));

  std::wstring block = EnvironmentBlock(environment);

  // The bridge starts one child at a time, and its other handles are not inheritable:
  // the child inherits these three alone.
  Result<PROCESS_INFORMATION> started =
      input.owns() ? StartSuspendedChild(program, args, currentDirectory.c_str(), block.data(), nul,
                                         writeEnd, err)
                   : NotStarted(nulError, program, WindowsReason(nulError));
  outputWrite.reset();
  errorsWrite.reset();
  input.reset();
  dir.reset();
  if (!started.ok()) {
    Failure failure = std::move(started).TakeFailure();
    failure.reason = "cannot run " + program + ": " + failure.reason;
    return failure;
  }
  const PROCESS_INFORMATION& info = started.value();
  OwnedHandle<> thread(FromHandle(info.hThread));
  if (!AssignProcessToJobObject(job, info.hProcess)) {
    DWORD e = GetLastError();
    TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    return NotStarted(e, program, "cannot put " + program + " in a job: " + WindowsReason(e));
  }
  ResumeThread(info.hThread);
  ChildProcess child;
  child.output_ = std::move(output);
  child.errors_ = std::move(errors);
  child.process_.reset(FromHandle(info.hProcess));
  return child;
}

bool ChildProcess::ReadPipe(OwnedHandle<>& handle, std::string& out, size_t limit) {
  if (!handle.owns()) return false;
  HANDLE pipe = AsHandle(handle.get());
  char buf[4096];
  for (int reads = 0; reads < 16; ++reads) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) break;  // ended
    if (waiting == 0) return true;
    DWORD n = 0;
    if (!ReadFile(pipe, buf, std::min<DWORD>(waiting, sizeof buf), &n, nullptr) || n == 0) break;
    size_t room = out.size() < limit ? limit - out.size() : 0;
    out.append(buf, std::min(static_cast<size_t>(n), room));
    if (reads == 15) return true;
  }
  handle.reset();
  return false;
}

bool ChildProcess::Ended(ChildOutcome& outcome) {
  if (!process_.owns()) return false;
  HANDLE process = AsHandle(process_.get());
  if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(AsHandle(process_.release()));
  outcome = {};
  outcome.exited = true;
  outcome.code = static_cast<int>(code);
  return true;
}

// A child without a console has no request to end that it could answer: Kill ends it.
void ChildProcess::AskToEnd() {}

void ChildProcess::Kill() {
  if (process_.owns()) TerminateProcess(AsHandle(process_.get()), 1);
}

long ChildProcess::processId() const {
  return process_.owns() ? static_cast<long>(GetProcessId(AsHandle(process_.get()))) : 0;
}

bool RunsAsRoot() { return false; }

std::string ProgramBesideSelf(const std::string& name) {
  std::wstring self(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  if (n == 0 || n >= self.size()) return name;
  std::string path = Utf8FromWide(std::wstring_view(self.data(), n));
  std::string program = name;
  if (program.find('.') == std::string::npos) program += ".exe";
  return path.substr(0, path.find_last_of("\\/") + 1) + program;
}

Result<std::string> RunnableProgram(const std::string& program) {
  // "petrel" as "petrel.exe"; a name alone lies in the current directory.
  std::string name = program;
  std::string_view last = name;
  last = last.substr(
      last.find_last_of("\\/:") == std::string_view::npos ? 0 : last.find_last_of("\\/:") + 1);
  if (last.find('.') == std::string_view::npos) name += ".exe";
  std::wstring wide = FullWidePath(name);
  HANDLE h = wide.empty() ? INVALID_HANDLE_VALUE : OpenForFacts(wide, true);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    return Failure{DosErrorFromWindowsOpenError(e), "run", "", name, WindowsReason(e)};
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                 (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  std::string real = FinalPathOf(h);
  CloseHandle(h);
  if (!regular || real.empty())
    return Failure{kAccessDenied, "run", "", name, "not a regular file"};
  return real;
}

}  // namespace platform
