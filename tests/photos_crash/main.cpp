// The crash test re-runs this program as the session it kills ("--crash-child DIR JOURNAL SEED")
// and as the next start that checks what the kill left ("--crash-check DIR JOURNAL").
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "photos_crash/CrashChild.h"

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--crash-child") == 0)
        photos_crash::runChild(argv[2], argv[3], static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
    if (argc == 4 && std::strcmp(argv[1], "--crash-check") == 0) return photos_crash::checkFolder(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
