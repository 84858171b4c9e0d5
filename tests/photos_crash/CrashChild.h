#pragma once
// The session the crash test kills: it pins, imports, re-dates, stars and deletes photos through
// the photo library for ever, on the data folder it is given, and journals what it finished.
//
// Journal lines, each written whole and flushed to the disk before the next step:
//   "P <uid>"  the pin (or import) of uid returned and its save reached the disk;
//   "T <uid>"  the star of uid is about to be toggled (from here on either state may be stored);
//   "S <uid> <0|1>"  the toggle returned, with the star now off or on, and its save reached the disk;
//   "D <uid>"  the deletion of uid is about to start (from here on the photo may be gone).
//
// The child's standard output is its word to the parent that it has done some work: one line,
// "PINNED", once its first pin is in the journal.
#include <string>

namespace photos_crash {

// Never returns: the parent ends it with SIGKILL.
[[noreturn]] void runChild(const std::string& dataDir, const std::string& journal, unsigned seed);

// Starts the app's library on the data folder as the next run would and prints what is wrong,
// one line each: "LOSS <uid>" for a finished pin whose photo is gone, "STAR <uid>" for a finished
// star toggle that the next run does not see, "PROBLEM <what>" for
// anything else (a damaged database, a list that does not read, a record without a readable
// image, a cut file). Last comes "RECORDS <n>". Returns the process's exit code: 0 when nothing
// was printed but the count.
int checkFolder(const std::string& dataDir, const std::string& journal);

}  // namespace photos_crash
