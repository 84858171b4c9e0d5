// Built with ThreadSanitizer: any data race inside the subscriber-list swapping, the retiring of
// old lists or their freeing makes the sanitizer fail the run (exit code 66).
#include <cstdio>

#include "MulticastChurn.h"

int main() {
    for (int pass = 0; pass < 3; ++pass) {
        churn::Run run;
        const std::string fault = run.go(4, 400);
        if (!fault.empty()) {
            std::fprintf(stderr, "pass %d: %s\n", pass, fault.c_str());
            return 1;
        }
        std::printf("pass %d: %ld raises, no fault\n", pass, run.raises);
    }
    return 0;
}
