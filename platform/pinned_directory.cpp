// The pinned directory, the same on both sides: the check of what the text leads to,
// and the paths reached through the directory held. Holding it open is each side's
// own (pinned_directory.cpp, windows/pinned_directory_windows.cpp).
#include <memory>

#include "platform/ascii_case.h"
#include "platform/dos_path_pieces.h"
#include "platform/pinned_directory.h"
#include "platform/pinned_directory_internal.h"

namespace platform {

namespace {

std::unique_ptr<PinnedDirectory>& PinStorage() {
  static std::unique_ptr<PinnedDirectory> pin;
  return pin;
}

std::string IdentityText(const FileIdentity& id) {
  return std::to_string(id.device) + ":" + std::to_string(id.inode);
}

}  // namespace

const PinnedDirectory* Pinned() { return PinStorage().get(); }

IoResult PinDirectory(std::string_view dosDirectory, const FileIdentity& expected) {
  IoResult result;
  result.operation = "check";
  result.dosPath = std::string(dosDirectory);
  DosPathDetail detail = ResolveDosPathDetail(dosDirectory);
  result.nativePath = detail.nativePath;
  if (detail.dosError != 0) {
    result.dosError = detail.dosError;
    result.reason = detail.reason;
    return result;
  }
  std::string reaching;
  FileIdentity found;
  int dosError = 0;
  std::string reason;
  if (!HoldDirectoryForRun(detail.nativePath, reaching, found, dosError, reason)) {
    result.dosError = dosError;
    result.reason = reason;
    return result;
  }
  if (!(found == expected)) {
    result.dosError = kAccessDenied;
    result.reason = "it is not the directory petrel-bridge checked (" + IdentityText(expected) +
                    "), but " + IdentityText(found) +
                    ": its name was made to lead elsewhere after the check; nothing is "
                    "read or written there";
    return result;
  }
  auto pin = std::make_unique<PinnedDirectory>();
  pin->dosText = std::string(UpToNul(dosDirectory));
  pin->reaching = reaching;
  pin->shown = detail.nativePath;
  pin->detail = detail;
  PinStorage() = std::move(pin);
  return result;
}

std::optional<DosPathDetail> ResolveThroughPin(std::string_view dosPath) {
  const PinnedDirectory* pin = Pinned();
  if (pin == nullptr) return std::nullopt;
  dosPath = UpToNul(dosPath);
  const std::string& text = pin->dosText;
  if (dosPath.size() < text.size() || !EqualIgnoringCase(dosPath.substr(0, text.size()), text))
    return std::nullopt;
  std::string_view name = dosPath.substr(text.size());
  if (name.find_first_of(kDosSeparators) != std::string_view::npos || name == "." || name == "..")
    return std::nullopt;
  DosPathDetail detail = pin->detail;
  detail.nativePath = pin->reaching;
  detail.parentExists = true;
  if (name.empty()) return detail;
  NativeComponent native = NativeComponentOf(std::string(name));
  if (native.dosError != 0) return std::nullopt;
  EntryLookup match = MatchEntry(pin->reaching, native.name);
  if (match.dosError != 0) {
    detail.dosError = match.dosError;
    detail.reason = match.reason;
  }
  std::string spelled = match.spelling.value_or(native.name);
  detail.components.push_back(spelled);
  detail.nativePath = JoinNative(pin->reaching, {spelled}, 1);
  detail.absoluteDosPath += std::string(name);
  return detail;
}

std::string ShownNativePath(const std::string& nativePath) {
  const PinnedDirectory* pin = Pinned();
  if (pin == nullptr || nativePath.compare(0, pin->reaching.size(), pin->reaching) != 0)
    return nativePath;
  return pin->shown + nativePath.substr(pin->reaching.size());
}

}  // namespace platform
