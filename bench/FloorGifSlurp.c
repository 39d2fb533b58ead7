/* qelt_floor_gif FILE: giflib's DGifSlurp reads every frame of the picture into memory, then frees it. */
#include <gif_lib.h>

#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: qelt_floor_gif FILE\n");
        return 2;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (!gif) {
        fprintf(stderr, "qelt_floor_gif: %s: %s\n", argv[1], GifErrorString(error));
        return 1;
    }
    const int slurped = DGifSlurp(gif);
    const int reason = gif->Error;
    DGifCloseFile(gif, &error);
    if (slurped != GIF_OK) {
        fprintf(stderr, "qelt_floor_gif: %s: %s\n", argv[1], GifErrorString(reason));
        return 1;
    }
    return 0;
}
