/* qelt_webp_held FILE scaled|top|pieces: the peak memory of libwebp decoding a WebP, the whole file in
 * memory: one WebPDecode scaled to a fifth each way, one cropped to the top eighth of the rows, or
 * the incremental decoder fed 1 MiB pieces at a fifth each way. Prints the maximum resident set. */
#include <webp/decode.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

/* Returns a block that the caller frees, with the bytes read in *size. When the file cannot be
   opened it returns NULL and leaves *size alone. An empty file gives a block with size 0. */
static unsigned char* ReadAll(const char* path, size_t* size) {
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    unsigned char* bytes = NULL;
    size_t held = 0, used = 0, got = 0;
    do {
        if (used == held) {
            /* Starts at 1 MiB and doubles. A file of exactly 1 MiB still grows the block to 2 MiB,
               because the end is noticed only when a further fread returns 0. */
            held = held ? 2 * held : 1 << 20;
            unsigned char* more = realloc(bytes, held);
            if (!more) break;
            bytes = more;
        }
        got = fread(bytes + used, 1, held - used, file);
        used += got;
    } while (got > 0);
    fclose(file);
    *size = used;
    return bytes;
}

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[2], "scaled") && strcmp(argv[2], "top") && strcmp(argv[2], "pieces"))) {
        fprintf(stderr, "usage: qelt_webp_held FILE scaled|top|pieces\n");
        return 2;
    }
    size_t size = 0;
    unsigned char* bytes = ReadAll(argv[1], &size);
    WebPDecoderConfig config;
    /* The order matters: the init call fills the whole config with defaults, and only then may
       WebPGetFeatures write the picture's size into config.input. */
    if (!bytes || !WebPInitDecoderConfig(&config) || WebPGetFeatures(bytes, size, &config.input) != VP8_STATUS_OK) {
        fprintf(stderr, "qelt_webp_held: %s: not a WebP that can be read\n", argv[1]);
        return 1;
    }
    const int width = config.input.width, height = config.input.height;
    config.output.colorspace = MODE_RGBA;
    int ok = 0;
    if (!strcmp(argv[2], "top")) {
        config.options.use_cropping = 1;
        config.options.crop_width = width;
        /* A height of 800 gives 100 rows; a height under 8 would give 0, so it is raised to 1. The
           crop's left and top stay at their default of 0. */
        config.options.crop_height = height / 8 > 0 ? height / 8 : 1;
        ok = WebPDecode(bytes, size, &config) == VP8_STATUS_OK;
    } else {
        config.options.use_scaling = 1;
        /* 1000 x 700 becomes 200 x 140, and a side under 5 becomes 1. */
        config.options.scaled_width = width / 5 > 0 ? width / 5 : 1;
        config.options.scaled_height = height / 5 > 0 ? height / 5 : 1;
        if (!strcmp(argv[2], "scaled")) {
            ok = WebPDecode(bytes, size, &config) == VP8_STATUS_OK;
        } else {
            /* Starts with no data, only the config, which must outlive the decoder. */
            WebPIDecoder* decoder = WebPIDecode(NULL, 0, &config);
            /* Suspended is libwebp's answer for "more data needed", so it serves as the state that
               enters the loop; a decoder that was not made skips it. */
            VP8StatusCode status = decoder ? VP8_STATUS_SUSPENDED : VP8_STATUS_OUT_OF_MEMORY;
            /* 2.5 MiB goes in as 1, 1 and 0.5 MiB. Running out of bytes while still suspended
               counts as a failure. */
            for (size_t at = 0; at < size && status == VP8_STATUS_SUSPENDED; at += 1 << 20)
                status = WebPIAppend(decoder, bytes + at, size - at < (1u << 20) ? size - at : 1u << 20);
            ok = status == VP8_STATUS_OK;
            WebPIDelete(decoder);
        }
    }
    WebPFreeDecBuffer(&config.output);
    free(bytes);
    if (!ok) {
        fprintf(stderr, "qelt_webp_held: %s: libwebp could not decode it\n", argv[1]);
        return 1;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    /* Linux gives ru_maxrss in KiB, so dividing by 1024 gives MiB. It is a peak, so the frees
       above do not lower it. */
    printf("%s %d x %d, %s: %.1f MB\n", argv[1], width, height, argv[2], (double)usage.ru_maxrss / 1024.0);
    return 0;
}
