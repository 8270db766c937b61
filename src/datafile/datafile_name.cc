#include "datafile/datafile_name.h"

#include "hostdata/host_files.h"
#include "platform/name_lookup.h"

namespace tavik {

bool IsDatafileName(std::string_view name) {
  return SameNameIgnoringCase(name, kDatafileBaseName) ||
         (name.size() > kDatafileBaseName.size() && name[kDatafileBaseName.size()] == '.' &&
          SameNameIgnoringCase(name.substr(0, kDatafileBaseName.size()), kDatafileBaseName));
}

}  // namespace tavik
