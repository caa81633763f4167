// The clip encoder module: the one place that uses FFmpeg's libraries.
#include "Core/Voice/ClipEncoder.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <vector>

namespace {

// Sound passes through in stages: the resampler turns the input into 16 kHz mono, the FIFO gathers
// that into frames of the size the encoder takes, and the encoder's packets go to the muxer. A
// successful open builds the whole chain and release takes it down, after which the object can be
// opened again.
class FfmpegClipEncoder final : public ClipEncoder
{
public:
    FfmpegClipEncoder() = default;
    ~FfmpegClipEncoder() override { release(); }
    FfmpegClipEncoder(const FfmpegClipEncoder&) = delete;
    FfmpegClipEncoder& operator=(const FfmpegClipEncoder&) = delete;

    bool open(const QString& path, int inputRate, int inputChannels) override;
    void write(const float* interleaved, qsizetype frames) override;
    bool finish() override;
    void abort() override { release(); }

private:
    bool encodeFromFifo(bool flushAll);
    bool sendFrame(AVFrame* frame);
    void release();

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVStream* m_stream = nullptr;
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    AVFrame* m_frame = nullptr;
    // Start of the next frame, counted in samples at 16 kHz.
    qint64 m_pts = 0;
    bool m_open = false;
    bool m_failed = false;
};

// A second open during a clip is refused without touching that clip. Each later failure goes
// through release, so a failed open leaves nothing behind in the object and may be repeated. The
// output file is created only after the codec, resampler and buffers, so trouble with those leaves
// no file on disk.
bool FfmpegClipEncoder::open(const QString& path, int inputRate, int inputChannels)
{
    if (m_open || inputRate <= 0 || inputChannels <= 0)
        return false;
    // The libraries would otherwise write their own notes to the terminal.
    av_log_set_level(AV_LOG_QUIET);
    const QByteArray file = QFile::encodeName(path);

    // "ipod" is the muxer of .m4a audio files.
    if (avformat_alloc_output_context2(&m_format, nullptr, "ipod", file.constData()) < 0 || !m_format) {
        release();
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    m_encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!m_encoder) {
        release();
        return false;
    }
    m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_encoder->sample_rate = kSampleRate;
    av_channel_layout_default(&m_encoder->ch_layout, 1);
    m_encoder->bit_rate = kBitRate;
    m_encoder->time_base = AVRational { 1, kSampleRate };
    // Must be set before the encoder is opened: such a container keeps the codec's setup data in
    // its header, not in the packets.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_encoder, codec, nullptr) < 0) {
        release();
        return false;
    }
    m_stream = avformat_new_stream(m_format, nullptr);
    if (!m_stream || avcodec_parameters_from_context(m_stream->codecpar, m_encoder) < 0) {
        release();
        return false;
    }
    m_stream->time_base = m_encoder->time_base;

    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, inputChannels);
    const int made = swr_alloc_set_opts2(&m_resampler, &m_encoder->ch_layout, AV_SAMPLE_FMT_FLTP, kSampleRate,
        &inLayout, AV_SAMPLE_FMT_FLT, inputRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (made < 0 || !m_resampler || swr_init(m_resampler) < 0) {
        release();
        return false;
    }
    const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
    m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, frameSize);
    m_frame = av_frame_alloc();
    if (!m_fifo || !m_frame) {
        release();
        return false;
    }
    if (avio_open(&m_format->pb, file.constData(), AVIO_FLAG_WRITE) < 0) {
        release();
        return false;
    }
    if (avformat_write_header(m_format, nullptr) < 0) {
        release();
        return false;
    }
    m_open = true;
    m_failed = false;
    m_pts = 0;
    return true;
}

void FfmpegClipEncoder::write(const float* interleaved, qsizetype frames)
{
    if (!m_open || m_failed || frames <= 0 || !interleaved)
        return;
    // An upper bound that also counts what the resampler still holds. From 48000 Hz, 2048 frames
    // make about 683 samples, fewer than a frame of 1024, so a first block may send nothing to the
    // encoder.
    const int capacity = swr_get_out_samples(m_resampler, int(frames));
    if (capacity <= 0)
        return;
    std::vector<float> out(static_cast<size_t>(capacity));
    uint8_t* outPlanes[1] = { reinterpret_cast<uint8_t*>(out.data()) };
    const uint8_t* inPlanes[1] = { reinterpret_cast<const uint8_t*>(interleaved) };
    const int converted = swr_convert(m_resampler, outPlanes, capacity, inPlanes, int(frames));
    // A block that cannot be converted is dropped; the recording goes on.
    if (converted <= 0)
        return;
    void* fifoPlanes[1] = { out.data() };
    if (av_audio_fifo_write(m_fifo, fifoPlanes, converted) < converted)
        return;
    if (!encodeFromFifo(false))
        m_failed = true;
}

// One frame may yield no packet or several, so packets are taken until the encoder wants more
// input (EAGAIN) or is drained (EOF). A null frame starts the draining, after which this encoder
// context takes no further frames.
bool FfmpegClipEncoder::sendFrame(AVFrame* frame)
{
    if (avcodec_send_frame(m_encoder, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    bool ok = true;
    while (true) {
        const int got = avcodec_receive_packet(m_encoder, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            break;
        if (got < 0) {
            ok = false;
            break;
        }
        // The muxer may have changed the stream's time base when the header was written, so it
        // need not still be 1/16000.
        av_packet_rescale_ts(packet, m_encoder->time_base, m_stream->time_base);
        packet->stream_index = m_stream->index;
        if (av_interleaved_write_frame(m_format, packet) < 0) {
            ok = false;
            break;
        }
    }
    av_packet_free(&packet);
    return ok;
}

// With a frame size of 1024 and 2500 samples waiting, two frames go out and 452 samples stay.
// flushAll sends those as a short frame, which is allowed only as the last one, so only finish
// sets it.
bool FfmpegClipEncoder::encodeFromFifo(bool flushAll)
{
    const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
    while (av_audio_fifo_size(m_fifo) >= frameSize || (flushAll && av_audio_fifo_size(m_fifo) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(m_fifo));
        // The encoder may still hold the previous buffer, so the frame lets go of it and gets a
        // new one. This also clears the fields; sample count, format and layout must be set again
        // before av_frame_get_buffer.
        av_frame_unref(m_frame);
        m_frame->nb_samples = count;
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = kSampleRate;
        if (av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout) < 0)
            return false;
        if (av_frame_get_buffer(m_frame, 0) < 0)
            return false;
        if (av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(m_frame->data), count) < count)
            return false;
        m_frame->pts = m_pts;
        m_pts += count;
        if (!sendFrame(m_frame))
            return false;
    }
    return true;
}

bool FfmpegClipEncoder::finish()
{
    if (!m_open)
        return false;
    bool ok = !m_failed;
    if (ok) {
        // What the resampler still holds, then the last short frame, then the encoder's tail.
        const int capacity = swr_get_out_samples(m_resampler, 0);
        if (capacity > 0) {
            std::vector<float> out(static_cast<size_t>(capacity));
            uint8_t* outPlanes[1] = { reinterpret_cast<uint8_t*>(out.data()) };
            const int converted = swr_convert(m_resampler, outPlanes, capacity, nullptr, 0);
            void* fifoPlanes[1] = { out.data() };
            if (converted > 0)
                av_audio_fifo_write(m_fifo, fifoPlanes, converted);
        }
        ok = encodeFromFifo(true) && sendFrame(nullptr);
    }
    // The trailer step writes the index an .m4a needs for playback and needs the file still open,
    // so release comes after it.
    if (ok)
        ok = av_write_trailer(m_format) >= 0;
    release();
    return ok;
}

// Works on a half-built or already released object, as failed opens and the destructor after
// finish need. The file is closed before the format context is freed, because the context holds
// its handle and does not close it.
void FfmpegClipEncoder::release()
{
    m_open = false;
    if (m_format && m_format->pb)
        avio_closep(&m_format->pb);
    if (m_format)
        avformat_free_context(m_format);
    m_format = nullptr;
    m_stream = nullptr;
    avcodec_free_context(&m_encoder);
    swr_free(&m_resampler);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    m_fifo = nullptr;
    av_frame_free(&m_frame);
}

} // namespace

// C linkage keeps the symbol name plain, so that it matches kClipEncoderFactoryName, the string
// ClipWriter's loader resolves.
extern "C" Q_DECL_EXPORT ClipEncoder* sorvex_create_clip_encoder_v1()
{
    return new FfmpegClipEncoder;
}
