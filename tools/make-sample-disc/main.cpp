// make-sample-disc OUT [--scripts DIR]: writes the sample disc, its install
// folder and its settings file below OUT (see sample_disc.h). The scripts
// come from data/ of this tool, or from DIR (the "*.mps" files there), which
// makes the same disc with other scripts, as the end-to-end tests do.
#include <cstdio>
#include <cstring>
#include <string>

#include "make-sample-disc/sample_disc.h"
#include "platform/backend.h"

#ifndef SAMPLE_DISC_DATA
#error "SAMPLE_DISC_DATA must name the folder of the disc's scripts"
#endif

namespace {
int usage() {
    std::fprintf(stderr, "usage: make-sample-disc OUT [--scripts DIR]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string out, scripts = SAMPLE_DISC_DATA;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scripts") == 0 && i + 1 < argc) scripts = argv[++i];
        else if (argv[i][0] == '-' || !out.empty()) return usage();
        else out = argv[i];
    }
    if (out.empty()) return usage();
    platform::startBackend(platform::BackendKind::Headless);
    std::string error;
    const bool ok = sampledisc::writeSampleDisc(out, scripts, &error);
    platform::stopBackend();
    if (!ok) {
        std::fprintf(stderr, "make-sample-disc: %s\n", error.c_str());
        return 1;
    }
    std::printf("sample disc written to %s\n", out.c_str());
    return 0;
}
