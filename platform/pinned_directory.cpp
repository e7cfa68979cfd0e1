// The pinned directory, the same on both sides: the check of what the text leads to,
// and the paths reached through the directory held. Holding it open is each side's
// own (linux/pinned_directory_linux.cpp, windows/pinned_directory_windows.cpp).
#include "platform/pinned_directory.h"

#include <memory>

#include "platform/ascii_case.h"
#include "platform/dos_errors.h"
#include "platform/dos_path_internal.h"
#include "platform/native_path_internal.h"
#include "platform/pinned_directory_internal.h"

namespace platform {

namespace {

// The one pin of the process, built on first use and shared by Pinned and PinDirectory. A pointer
// from Pinned lasts until a later PinDirectory succeeds and replaces the object.
std::unique_ptr<PinnedDirectory>& PinStorage() {
  static std::unique_ptr<PinnedDirectory> pin;
  return pin;
}

std::string IdentityText(const FileIdentity& id) {
  return std::to_string(id.device) + ":" + std::to_string(id.inode);
}

}  // namespace

const PinnedDirectory* Pinned() { return PinStorage().get(); }

// Nothing is stored before the last check has passed, so a failure leaves the pin as it was: none,
// or the earlier one.
Result<void> PinDirectory(std::string_view dosDirectory, const FileIdentity& expected) {
  auto checkFailed = [&](int dosError, std::string nativePath, std::string reason) {
    return Failure{dosError, "check", std::string(dosDirectory), std::move(nativePath),
                   std::move(reason)};
  };
  Result<DosPathDetail> resolved = ResolveDosPathDetail(dosDirectory);
  if (!resolved.ok()) {
    const Failure& why = resolved.failure();
    return checkFailed(why.dosError, why.nativePath, why.reason);
  }
  const DosPathDetail& detail = resolved.value();
  // The identity compared below is that of the directory now held open, not of a second lookup by
  // name, so a name swapped in between cannot pass the check.
  Result<DirectoryHeldForRun> held = HoldDirectoryForRun(detail.nativePath);
  if (!held.ok()) {
    const Failure& why = held.failure();
    return checkFailed(why.dosError, detail.nativePath, why.reason);
  }
  const FileIdentity& found = held.value().identity;
  if (!(found == expected)) {
    return checkFailed(kAccessDenied, detail.nativePath,
                       "it is not the directory petrel-bridge checked (" + IdentityText(expected) +
                           "), but " + IdentityText(found) +
                           ": its name was made to lead elsewhere after the check; nothing is "
                           "read or written there");
  }
  auto pin = std::make_unique<PinnedDirectory>();
  // Cut at the first NUL, as ResolveThroughPin cuts its paths, so that both sides of its prefix
  // comparison end by the same rule.
  pin->dosText = std::string(UpToNul(dosDirectory));
  pin->reaching = std::move(held.value().reaching);
  pin->shown = detail.nativePath;
  pin->detail = detail;
  PinStorage() = std::move(pin);
  return {};
}

// An empty optional means the path is not the pin's concern; a failure inside it is the answer for
// a path that is. With "C:\QBBS\NODE1\" pinned, "c:\qbbs\node1\EXITINFO.BBS" leaves the name
// "EXITINFO.BBS" to look up.
std::optional<Result<DosPathDetail>> ResolveThroughPin(std::string_view dosPath) {
  const PinnedDirectory* pin = Pinned();
  if (pin == nullptr) return std::nullopt;
  dosPath = UpToNul(dosPath);
  const std::string& text = pin->dosText;
  if (dosPath.size() < text.size() || !EqualIgnoringCase(dosPath.substr(0, text.size()), text))
    return std::nullopt;
  std::string_view name = dosPath.substr(text.size());
  // Only an entry directly in the directory held is taken: a further separator or ".." could lead
  // out of it.
  if (name.find_first_of(kDosSeparators) != std::string_view::npos || name == "." || name == "..")
    return std::nullopt;
  DosPathDetail detail = pin->detail;
  detail.nativePath = pin->reaching;
  detail.parentExists = true;
  if (name.empty()) return Result<DosPathDetail>(std::move(detail));
  Result<std::string> native = NativeComponentOf(std::string(name));
  if (!native.ok()) return std::nullopt;
  EntryLookup match = MatchEntry(pin->reaching, native.value());
  // An entry that exists gives its own spelling; otherwise the converted name stands, for a file
  // yet to be made or for the path in the failure below.
  std::string spelled = match.ok() && match.value() ? *match.value() : native.value();
  std::string nativePath = JoinNative(pin->reaching, {spelled}, 1);
  if (!match.ok()) {
    const Failure& why = match.failure();
    return Result<DosPathDetail>(
        Failure{why.dosError, std::string(), std::string(dosPath), nativePath, why.reason});
  }
  detail.components.push_back(spelled);
  detail.nativePath = nativePath;
  return Result<DosPathDetail>(std::move(detail));
}

std::string ShownNativePath(const std::string& nativePath) {
  const PinnedDirectory* pin = Pinned();
  if (pin == nullptr || nativePath.compare(0, pin->reaching.size(), pin->reaching) != 0)
    return nativePath;
  // With "/proc/self/fd/7" reaching "/srv/node1", the path "/proc/self/fd/7/EXITINFO.BBS" is shown
  // as "/srv/node1/EXITINFO.BBS".
  return pin->shown + nativePath.substr(pin->reaching.size());
}

}  // namespace platform
