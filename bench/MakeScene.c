/* qelt_bench_scene WIDTH HEIGHT SEED [NOISE [LEVELS]]: writes a detailed test picture as a binary PPM. */
/*
 * Gradients under a scatter of translucent shapes, black ink shapes and a frame over them, and
 * sensor noise of +-NOISE (default 6) on every channel, as camera pictures have: the noise is what
 * makes their files as large and as slow to decode as a camera's. LEVELS (2 to 16) leaves that
 * many levels a channel, ordered-dithered, so a GIF encoder finds at most LEVELS^3 colours.
 * The picture is made a row at a time, so that 100 megapixels need no more memory than 10, and
 * the same arguments give the same bytes.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { ShapeCount = 60, InkCount = 12 };

typedef struct {
    int kind; /* 0 ellipse, 1 rectangle, 2 triangle with its apex up */
    double left, top, width, height;
    unsigned char colour[3];
    int alpha; /* 0 to 255 */
} Shape;

static uint64_t state;

/* xorshift64*: small, fast and the same on every machine. */
static uint64_t Next(void) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ULL;
}

static double Unit(void) { return (double)(Next() >> 11) / 9007199254740992.0; }

static unsigned char Byte(void) { return (unsigned char)(Next() >> 56); }

static void MakeShape(Shape* shape, int kind, double w, double h, double least, double most) {
    shape->kind = kind;
    shape->width = (least + (most - least) * Unit()) * w;
    shape->height = (least + (most - least) * Unit()) * h;
    shape->left = Unit() * w - shape->width / 2;
    shape->top = Unit() * h - shape->height / 2;
}

/* The columns [from, to) the shape covers on the row whose centre is at y. */
static int Span(const Shape* shape, double y, int width, int* from, int* to) {
    const double t = (y - shape->top) / shape->height;
    if (t < 0 || t >= 1) return 0;
    double centre = shape->left + shape->width / 2, half = shape->width / 2;
    if (shape->kind == 0) {
        const double d = 2 * t - 1;
        half *= sqrt(1 - d * d);
    } else if (shape->kind == 2) {
        half *= t;
    }
    double a = centre - half, b = centre + half;
    if (a < 0) a = 0;
    if (b > width) b = width;
    if (b <= a) return 0;
    *from = (int)lround(a);
    *to = (int)lround(b);
    return *to > *from;
}

static unsigned char Mix(unsigned char under, unsigned char over, int alpha) {
    return (unsigned char)((under * (255 - alpha) + over * alpha + 127) / 255);
}

static unsigned char Clamp(int v) { return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v); }

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        fprintf(stderr, "usage: qelt_bench_scene WIDTH HEIGHT SEED [NOISE [LEVELS]]\n");
        return 2;
    }
    const long width = strtol(argv[1], NULL, 10), height = strtol(argv[2], NULL, 10);
    const unsigned long long seed = strtoull(argv[3], NULL, 10);
    const int noise = argc > 4 ? atoi(argv[4]) : 6;
    const int levels = argc > 5 ? atoi(argv[5]) : 0;
    if (width < 1 || height < 1 || width > 65535 || height > 65535 || noise < 0 || noise > 64 ||
        (levels != 0 && (levels < 2 || levels > 16))) {
        fprintf(stderr, "qelt_bench_scene: WIDTH and HEIGHT 1 to 65535, NOISE 0 to 64, LEVELS 2 to 16\n");
        return 2;
    }
    state = seed * 0x9E3779B97F4A7C15ULL + 1;
    const double w = (double)width, h = (double)height;

    Shape shapes[ShapeCount + InkCount];
    for (int i = 0; i < ShapeCount; ++i) {
        MakeShape(&shapes[i], i % 3, w, h, 0.02, 0.25);
        for (int c = 0; c < 3; ++c) shapes[i].colour[c] = Byte();
        shapes[i].alpha = 90 + i * 2;
    }
    for (int i = ShapeCount; i < ShapeCount + InkCount; ++i) {
        MakeShape(&shapes[i], i % 2, w, h, 0.05, 0.2);
        memset(shapes[i].colour, 0, 3);
        shapes[i].alpha = 255;
    }
    const double frame = h / 40 + h / 32; /* the ink frame's outer and inner edge from the border */
    const double sunX = w * 0.7, sunY = h * 0.3, sunR = (w < h ? w : h) * 0.4;
    static const int sky[3][3] = {{10, 20, 60}, {200, 170, 120}, {20, 60, 20}};

    unsigned char* row = malloc((size_t)width * 3);
    if (!row) {
        fprintf(stderr, "qelt_bench_scene: out of memory\n");
        return 1;
    }
    printf("P6\n%ld %ld\n255\n", width, height);
    for (long y = 0; y < height; ++y) {
        const double cy = (double)y + 0.5;
        for (long x = 0; x < width; ++x) {
            const double cx = (double)x + 0.5;
            /* The sky: a diagonal gradient through three colours, and a soft sun on it. */
            double g = cx / w + cy / h;
            const int part = g < 1 ? 0 : 1;
            g -= part;
            const double dx = cx - sunX, dy = cy - sunY;
            double sun = 1 - sqrt(dx * dx + dy * dy) / sunR;
            if (sun < 0) sun = 0;
            for (int c = 0; c < 3; ++c) {
                const double v = sky[part][c] + (sky[part + 1][c] - sky[part][c]) * g;
                const double lit = v + (250 - v) * sun * 0.9;
                row[x * 3 + c] = (unsigned char)lround(lit);
            }
        }
        for (int i = 0; i < ShapeCount + InkCount; ++i) {
            int from, to;
            if (!Span(&shapes[i], cy, (int)width, &from, &to)) continue;
            for (int x = from; x < to; ++x) {
                for (int c = 0; c < 3; ++c) row[x * 3 + c] = Mix(row[x * 3 + c], shapes[i].colour[c], shapes[i].alpha);
            }
        }
        const int inRows = cy > h / 40 && cy < h - h / 40;
        const int onRows = cy < frame || cy > h - frame;
        for (long x = 0; x < width; ++x) {
            const double cx = (double)x + 0.5;
            const int inColumns = cx > h / 40 && cx < w - h / 40;
            const int onColumns = cx < frame || cx > w - frame;
            if (inRows && inColumns && (onRows || onColumns)) memset(row + x * 3, 0, 3);
        }
        for (long x = 0; x < width; ++x) {
            const int n = noise ? (int)(Next() % (uint64_t)(2 * noise + 1)) - noise : 0;
            for (int c = 0; c < 3; ++c) {
                int v = row[x * 3 + c] + n;
                if (levels) {
                    /* A 4 x 4 Bayer threshold picks between the two nearest of the kept levels. */
                    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
                    const int step = 255 / (levels - 1);
                    const int t = (bayer[y % 4][x % 4] * 2 + 1) * step / 32;
                    v = (Clamp(v) + step - 1 - t) / step * step;
                }
                row[x * 3 + c] = Clamp(v);
            }
        }
        if (fwrite(row, 3, (size_t)width, stdout) != (size_t)width) {
            fprintf(stderr, "qelt_bench_scene: cannot write the picture\n");
            free(row);
            return 1;
        }
    }
    free(row);
    return fflush(stdout) == 0 ? 0 : 1;
}
