// velmora-forge: writes every asset the show reads into a directory, from code.
#include <cstdio>

int main(int argc, char** argv) {
    std::fprintf(stderr, "velmora-forge: not yet available\n");
    return 1;
}
