/*
 * Lists a folder once, then walks the sorted names and builds one FolderDatafile for each datafile
 * name. A local handler holds a reference to that entry and fills it while ReadDatafile runs, so
 * the entry moves into the scan only afterwards. Only a failed listing fails the whole scan.
 */
#include "round/folder_scan.h"

#include <algorithm>

#include "datafile/datafile_reader.h"
#include "round/exchange_folder.h"
#include "textfile/text_reader.h"

namespace tavik {
namespace {

// Takes the header's round lines and the @STATS lines, and stops there.
class HeaderAndStats final : public PassingHandler {
 public:
  explicit HeaderAndStats(FolderDatafile& datafile) : datafile_(datafile) {}
  void OnPreambleLine(std::string_view line) override {
    TakeRoundHeaderLine(line, datafile_.header);
  }
  bool OnStats(const StatsLines& lines) override {
    datafile_.stats = lines;
    return false;
  }

 private:
  FolderDatafile& datafile_;
};

// The player digit of a folder datafile's name.
int PlayerOfName(std::string_view name) { return name[kDatafileBaseName.size() + 1] - '0'; }

}  // namespace

std::string InFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  // "in" and "in/" both give "in/name"; an empty folder gives the bare name, not "/name".
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

std::optional<FolderScan> ScanFolder(FileSystem& files, const std::string& folder) {
  auto names = files.ListDirectory(folder);
  if (!names) return std::nullopt;
  FolderScan scan;
  scan.names = std::move(*names);
  std::sort(scan.names.begin(), scan.names.end());
  for (const std::string& name : scan.names) {
    // Must precede PlayerOfName, which indexes past the base name without checking the length.
    if (!IsFolderDatafileName(name)) continue;
    FolderDatafile datafile;
    datafile.name = name;
    datafile.player = PlayerOfName(name);
    const std::string path = InFolder(folder, name);
    // A file that cannot be examined or opened still gets an entry, with size and time 0 or no
    // header and statistics.
    if (const auto status = files.Stat(path)) {
      datafile.size = status->size;
      datafile.modified = status->modified;
    }
    if (auto reader = TextReader::Open(files, path)) {
      HeaderAndStats handler(datafile);
      ReadDatafile(*reader, -1, handler);
    }
    scan.datafiles.push_back(std::move(datafile));
  }
  return scan;
}

}  // namespace tavik
