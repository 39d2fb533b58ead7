/* qelt_floor_tiff FILE: libtiff decodes every strip or tile of the first directory into one buffer and drops it. */
#include <stdio.h>
#include <stdlib.h>
#include <tiffio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: qelt_floor_tiff FILE\n");
        return 2;
    }
    TIFF* tiff = TIFFOpen(argv[1], "r");
    if (!tiff) return 1;
    const int tiled = TIFFIsTiled(tiff);
    const tmsize_t size = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    void* buffer = _TIFFmalloc(size);
    int failed = buffer == NULL;
    for (uint32_t i = 0; !failed && i < pieces; ++i)
        failed = (tiled ? TIFFReadEncodedTile(tiff, i, buffer, size) : TIFFReadEncodedStrip(tiff, i, buffer, size)) < 0;
    _TIFFfree(buffer);
    TIFFClose(tiff);
    return failed;
}
