/*
 * Turns one string into a board on disk and reads a directory tree back as a map. SplitParts cuts
 * the string, and WriteBoard empties the root, then puts each part after the first at the path
 * kTagFiles gives it. WriteBoard's result and SnapshotTree's both use root-relative paths as keys,
 * so file contents can be compared by key, though only the snapshot has directory entries.
 */
#include "tests/support/board_parts.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace board_parts {

namespace fs = std::filesystem;

// With count 3, "a@@\nb@@\nc@@\nd" gives "a", "b" and "c@@\nd": the loop stops one short of count,
// so later markers stay in the last part. Empty input gives one empty part.
std::vector<std::string> SplitParts(std::string_view rest, size_t count) {
  std::vector<std::string> parts;
  while (parts.size() + 1 < count) {
    size_t at = rest.find(kPartMarker);
    if (at == std::string_view::npos) break;
    parts.emplace_back(rest.substr(0, at));
    rest = rest.substr(at + kPartMarker.size());
  }
  parts.emplace_back(rest);
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += kPartMarker;
    out += parts[i];
  }
  return out;
}

// The order is part of the format: entry i takes part i + 1, so QBBS/QUICKCFG.DAT at index 2 must
// stay in step with kBoardConfigPart, 3.
const std::vector<std::string> kTagFiles = {
    "TAG/STATUS.DAT",       "TAG/DATA/USER.LST",  "QBBS/QUICKCFG.DAT",    "TAG/DATA/MZSCAN.DAT",
    "TAG/DATA/Callers.Log", "TAG/DATA/MODEM.DAT", "TAG/DATA/MBOARDS.DAT", "TAG/DATA/FBOARDS.DAT",
};

std::map<std::string, std::string> WriteBoard(const std::string& root,
                                              const std::vector<std::string>& parts,
                                              bool withBoardConfig) {
  EmptyDirectory(root);
  std::error_code ec;
  for (const char* dir : {"/QBBS", "/TAG/DATA", "/HUDSON"}) fs::create_directories(root + dir, ec);
  std::map<std::string, std::string> written;
  for (size_t i = 0; i < kTagFiles.size() && i + 1 < parts.size(); ++i) {
    // Skipped parts are also left out of the answer, which lists just what was written.
    if (i + 1 == kBoardConfigPart && !withBoardConfig) continue;
    WriteBytes(root + "/" + kTagFiles[i], parts[i + 1]);
    written[kTagFiles[i]] = parts[i + 1];
  }
  WriteBytes(root + "/HUDSON/MSGINFO.BBS", "");
  written["HUDSON/MSGINFO.BBS"] = "";
  return written;
}

void EmptyDirectory(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  fs::path p(path);
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + path);
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop resumes at done.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      throw std::runtime_error("cannot write " + path);
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
}

std::string ReadBytes(const std::string& path, bool* exists) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (exists) *exists = fd >= 0;
  std::string out;
  if (fd < 0) return out;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    // A read error ends the loop like end of file, so the bytes read so far are returned.
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

std::map<std::string, std::string> SnapshotTree(const std::string& root) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string name = it->path().lexically_relative(root).string();
    // Tested first because is_directory and is_regular_file follow links.
    if (it->is_symlink()) {
      tree[name] = "<other>";
    } else if (it->is_directory()) {
      tree[name] = "<dir>";
    } else if (it->is_regular_file()) {
      tree[name] = ReadBytes(it->path().string());
    } else {
      tree[name] = "<other>";
    }
  }
  return tree;
}

}  // namespace board_parts
