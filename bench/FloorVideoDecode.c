/* qelt_floor_video FILE [fast] [luma]: the least a play of a video costs through FFmpeg's libraries:
   every frame of the best video stream read and decoded on one thread, then dropped. "fast" lets
   the decoder take AV_CODEC_FLAG2_FAST; "luma" also scales each frame's luma plane to 128 x 64
   GRAY8 with libswscale's area filter. Prints the frames decoded. */
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>

#include <stdio.h>
#include <string.h>

/* Returns the exit code, so that main can report and leave in one statement. What main has opened
   by then is released by the end of the process. */
static int fail(const char* path, const char* what) {
    fprintf(stderr, "qelt_floor_video: %s: %s\n", path, what);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: qelt_floor_video FILE [fast] [luma]\n");
        return 2;
    }
    int fast = 0, luma = 0;
    for (int i = 2; i < argc; ++i) {
        /* The options may come in any order; or-ing keeps an earlier match, and other words are
           ignored. */
        fast |= strcmp(argv[i], "fast") == 0;
        luma |= strcmp(argv[i], "luma") == 0;
    }
    const char* path = argv[1];
    AVFormatContext* format = NULL;
    if (avformat_open_input(&format, path, NULL, NULL) < 0) return fail(path, "cannot be opened");
    if (avformat_find_stream_info(format, NULL) < 0) return fail(path, "no stream information");
    const AVCodec* decoder = NULL;
    /* The two -1 values leave the choice of stream to FFmpeg, which also fills in the decoder that
       suits it. */
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return fail(path, "no video stream it can decode");
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    /* Hands the decoder what the container knows, such as the frame size and codec headers. This,
       the thread count and the flags must all be set before avcodec_open2. */
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    codec->thread_count = 1;
    if (fast) codec->flags2 |= AV_CODEC_FLAG2_FAST;
    if (avcodec_open2(codec, decoder, NULL) < 0) return fail(path, "the decoder does not open");
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    struct SwsContext* scaler = NULL;
    static uint8_t gray[128 * 64];
    long frames = 0;
    int draining = 0;
    /* Frames are taken until the decoder asks for input, and only then is one more packet read,
       because a packet may yield no frame or several. At the end of the input a null packet starts
       the drain: the frames still held back come out, then AVERROR_EOF ends the loop. */
    for (;;) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0) {
            if (luma) {
                /* The scaler is reused while the frame size stays the same and rebuilt when it
                   changes. Naming the source GRAY8 makes it read plane 0 alone, so chroma costs
                   nothing. */
                scaler = sws_getCachedContext(scaler, frame->width, frame->height, AV_PIX_FMT_GRAY8, 128, 64,
                                              AV_PIX_FMT_GRAY8, SWS_AREA, NULL, NULL, NULL);
                uint8_t* planes[4] = {gray, NULL, NULL, NULL};
                int strides[4] = {128, 0, 0, 0};
                sws_scale(scaler, (const uint8_t* const*)frame->data, frame->linesize, 0, frame->height, planes,
                          strides);
            }
            ++frames;
            av_frame_unref(frame);
            continue;
        }
        if (received == AVERROR_EOF) break;
        if (received != AVERROR(EAGAIN) || draining) continue;
        /* Any negative result starts the drain, a read error as well as the end of the file. */
        if (av_read_frame(format, packet) < 0) {
            draining = 1;
            avcodec_send_packet(codec, NULL);
            continue;
        }
        /* Packets of other streams, such as audio, are dropped. The unref below is due either way:
           av_read_frame hands over a reference, and the decoder keeps its own. */
        if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
    }
    printf("%ld frames\n", frames);
    /* Without "luma" the scaler is still NULL, which this call accepts. */
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return 0;
}
