// The round's private copy of a shared datafile (TAVIKX.DAT in the working
// directory), which the import reads and deletes while the shared file stays
// for the others. The shared folder is a place that other people's tools
// write, so the copy is bounded: it holds the lines the datafile reader takes,
// each with CR LF, through the line @DATAEND, taken from no more of the file
// than the size it had before the copy began. A file that keeps growing, or
// that holds a gigabyte after its end, costs no more room than it holds of a
// datafile. The copy is new each time and only its owner may read it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/status.h"

namespace tavik {

struct SharedDatafile {
  std::string path;
  std::string name;    // as the folder lists it, for the messages
  std::uint64_t size;  // what it held before the copy began
};

// Copies `shared` to `copy` as the player `reader` reads it. A shared file
// that cannot be read is a reading failure of its name; a copy that cannot be
// written is a writing failure of TAVIKX.DAT.
Status MakePrivateCopy(FileSystem& files, std::int32_t reader, const SharedDatafile& shared,
                       const std::string& copy);

}  // namespace tavik
