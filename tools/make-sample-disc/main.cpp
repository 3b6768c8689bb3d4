// make-sample-disc OUT: writes the sample disc, its install folder and its
// settings file below OUT (see sample_disc.h).
#include <cstdio>
#include <string>

#include "make-sample-disc/sample_disc.h"
#include "platform/backend.h"

#ifndef SAMPLE_DISC_DATA
#error "SAMPLE_DISC_DATA must name the folder of the disc's scripts"
#endif

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make-sample-disc OUT\n");
        return 2;
    }
    platform::startBackend(platform::BackendKind::Headless);
    std::string error;
    const bool ok = sampledisc::writeSampleDisc(argv[1], SAMPLE_DISC_DATA, &error);
    platform::stopBackend();
    if (!ok) {
        std::fprintf(stderr, "make-sample-disc: %s\n", error.c_str());
        return 1;
    }
    std::printf("sample disc written to %s\n", argv[1]);
    return 0;
}
