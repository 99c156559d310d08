// velmora-pack: builds, lists, extracts and checks the show's packed archive.
#include <cstdio>

int main(int argc, char** argv) {
    std::fprintf(stderr, "velmora-pack: not yet available\n");
    return 1;
}
