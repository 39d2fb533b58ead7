/* qelt_floor_read FILE: reads the whole file and drops it, the least any decoder of it must do. */
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: qelt_floor_read FILE\n");
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    if (!file) {
        perror(argv[1]);
        return 1;
    }
    static char block[1 << 16];
    while (fread(block, 1, sizeof block, file) == sizeof block) {}
    const int failed = ferror(file);
    fclose(file);
    if (failed) {
        fprintf(stderr, "qelt_floor_read: cannot read %s\n", argv[1]);
        return 1;
    }
    return 0;
}
