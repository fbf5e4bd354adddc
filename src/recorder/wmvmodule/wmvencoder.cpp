// The WMV encoder on FFmpeg, built as the module zarnik-wmv.so (see
// recorder/wmvencoder.h): the program loads it when a recording starts.
#include "recorder/wmvencoder.h"

#include <QFile>
#include <QImage>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

// Time stamps arrive in units of 100 ns.
constexpr AVRational HundredNanoseconds{1, 10000000};
// Frames are stamped to the millisecond, which is what the container keeps:
// a frame lands where it was taken, not on the nominal rate's grid.
constexpr AVRational Milliseconds{1, 1000};

// An encoder and its file, and what it has written.
struct Encoder
{
  CWmvWriter::Format format;
  AVFormatContext *container = nullptr;
  AVCodecContext *encoder = nullptr;
  AVStream *stream = nullptr;
  AVFrame *picture = nullptr;
  AVPacket *packet = nullptr;
  SwsContext *converter = nullptr;
  QString path;
  bool fileOpen = false;
  int frames = 0;
  int64_t frameDuration = 0; // of the frame last sent, in the encoder's time base
  int64_t lastPts = -1;      // of the frame last sent, in the encoder's time base

  ~Encoder() { release(); }

  void release()
  {
    if (container && container->pb)
      avio_closep(&container->pb);
    fileOpen = false;
    avformat_free_context(container);
    container = nullptr;
    stream = nullptr;
    avcodec_free_context(&encoder);
    av_frame_free(&picture);
    av_packet_free(&packet);
    sws_freeContext(converter);
    converter = nullptr;
  }

  // Hands every packet the encoder has ready to the container.
  bool drainEncoder()
  {
    for (;;) {
      int ret = avcodec_receive_packet(encoder, packet);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
        return true;
      if (ret < 0)
        return false;
      if (packet->duration <= 0)
        packet->duration = frameDuration;
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      ret = av_interleaved_write_frame(container, packet); // takes the packet's data
      if (ret < 0 || container->pb->error < 0)
        return false;
    }
  }
};

class WmvEncoderOnFfmpeg final : public WmvEncoder
{
public:
  bool open(const QString &path, const CWmvWriter::Format &format) override;
  bool writeFrame(const QImage &frame, qint64 time, qint64 duration) override;
  bool finalize() override;
  bool isOpen() const override { return e.fileOpen; }
  int framesWritten() const override { return e.frames; }

private:
  Encoder e;
};

} // namespace

extern "C" __attribute__((visibility("default"))) WmvEncoder *zarnikNewWmvEncoder1()
{
  return new WmvEncoderOnFfmpeg;
}

bool WmvEncoderOnFfmpeg::open(const QString &path, const CWmvWriter::Format &format)
{
  if (e.container || e.encoder)
    return false;
  // The encoder takes even sides only: an odd side loses its last pixel.
  const QSize size(format.frameSize.width() & ~1, format.frameSize.height() & ~1);
  if (size.width() < 2 || size.height() < 2 || format.framesPerSecond <= 0 || format.averageBitRate <= 0)
    return false;
  e.format = format;
  e.format.frameSize = size;
  e.path = path;
  // The encoder warns about every clipped coefficient; only errors are worth a line.
  av_log_set_level(AV_LOG_ERROR);

  const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
  if (!codec || avformat_alloc_output_context2(&e.container, nullptr, "asf", nullptr) < 0 || !e.container) {
    e.release();
    return false;
  }
  e.stream = avformat_new_stream(e.container, nullptr);
  e.encoder = avcodec_alloc_context3(codec);
  e.picture = av_frame_alloc();
  e.packet = av_packet_alloc();
  if (!e.stream || !e.encoder || !e.picture || !e.packet) {
    e.release();
    return false;
  }

  AVCodecContext *enc = e.encoder;
  enc->codec_type = AVMEDIA_TYPE_VIDEO;
  enc->width = size.width();
  enc->height = size.height();
  enc->pix_fmt = AV_PIX_FMT_YUV420P;
  enc->time_base = Milliseconds;
  enc->framerate = AVRational{format.framesPerSecond, 1};
  enc->sample_aspect_ratio = AVRational{1, 1};
  enc->field_order = AV_FIELD_PROGRESSIVE;
  enc->bit_rate = format.averageBitRate;
  enc->max_b_frames = 0;
  if (e.container->oformat->flags & AVFMT_GLOBALHEADER)
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(enc, codec, nullptr) < 0 || avcodec_parameters_from_context(e.stream->codecpar, enc) < 0) {
    e.release();
    return false;
  }
  e.stream->time_base = enc->time_base;
  e.stream->avg_frame_rate = enc->framerate;
  e.stream->r_frame_rate = enc->framerate;
  e.stream->sample_aspect_ratio = enc->sample_aspect_ratio;

  e.picture->format = enc->pix_fmt;
  e.picture->width = enc->width;
  e.picture->height = enc->height;
  if (av_frame_get_buffer(e.picture, 0) < 0) {
    e.release();
    return false;
  }
  // QImage::Format_RGB32 is a native-endian 0xffRRGGBB word per pixel: FFmpeg's RGB32.
  e.converter = sws_getContext(enc->width, enc->height, AV_PIX_FMT_RGB32, enc->width, enc->height,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!e.converter) {
    e.release();
    return false;
  }

  // "file:" keeps FFmpeg from reading a protocol into a folder name with a colon.
  const QByteArray url = "file:" + QFile::encodeName(path);
  if (avio_open(&e.container->pb, url.constData(), AVIO_FLAG_WRITE) < 0) {
    e.release();
    return false;
  }
  e.fileOpen = true;
  if (avformat_write_header(e.container, nullptr) < 0 || e.container->pb->error < 0) {
    e.release();
    QFile::remove(path); // a header-less file plays nowhere
    return false;
  }
  return true;
}

bool WmvEncoderOnFfmpeg::writeFrame(const QImage &frame, qint64 time, qint64 duration)
{
  if (!e.fileOpen || frame.isNull())
    return false;
  const QSize size = e.format.frameSize;
  QImage image = frame;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image = image.convertToFormat(QImage::Format_RGB32);
  if (image.size() != size)
    image = image.copy(QRect(QPoint(0, 0), size)); // outside the source: black
  if (image.isNull() || av_frame_make_writable(e.picture) < 0)
    return false;

  const uint8_t *source[1] = {image.constBits()};
  const int sourceStride[1] = {int(image.bytesPerLine())};
  sws_scale(e.converter, source, sourceStride, 0, size.height(), e.picture->data, e.picture->linesize);

  // Two frames within one millisecond still get times of their own.
  e.picture->pts = qMax(av_rescale_q(time, HundredNanoseconds, e.encoder->time_base), e.lastPts + 1);
  e.lastPts = e.picture->pts;
  e.frameDuration = qMax<int64_t>(1, av_rescale_q(duration, HundredNanoseconds, e.encoder->time_base));
  if (avcodec_send_frame(e.encoder, e.picture) < 0 || !e.drainEncoder())
    return false;
  ++e.frames;
  return true;
}

bool WmvEncoderOnFfmpeg::finalize()
{
  if (!e.fileOpen)
    return false;
  bool ok = avcodec_send_frame(e.encoder, nullptr) >= 0 && e.drainEncoder();
  ok = av_write_trailer(e.container) >= 0 && ok;
  ok = e.container->pb->error >= 0 && ok;
  ok = avio_closep(&e.container->pb) >= 0 && ok;
  e.release();
  return ok;
}
