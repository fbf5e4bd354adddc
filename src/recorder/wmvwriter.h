#pragma once
// CWmvWriter: encodes frames into a Windows Media Video file (WMV2 in an ASF
// container) through FFmpeg. Frames are 32-bit RGB images of one fixed size;
// each carries its own time stamp and duration in units of 100 ns.
//
// Owner: whoever records (CScreenCaptureThread). Not thread-safe: one thread
// uses an instance from open() to finalize() and destruction. FFmpeg is
// loaded by the first open() (see recorder/wmvencoder.h).

#include <QSize>
#include <QString>

#include <memory>

class QImage;

class CWmvWriter
{
public:
  struct Format
  {
    QSize frameSize;             // pixels; both sides at least 2, an odd side is cut by one
    int framesPerSecond = 20;    // nominal rate written into the file; frames keep their own times
    int averageBitRate = 800000; // bits per second asked of the encoder
  };

  CWmvWriter();
  // Closes the file if finalize() was not called; what was written stays,
  // without its index.
  ~CWmvWriter();
  CWmvWriter(const CWmvWriter &) = delete;
  CWmvWriter &operator=(const CWmvWriter &) = delete;

  // Creates (or empties) the file at `path` and writes its header. False on
  // any failure (unwritable folder, no encoder, bad size); then no file is
  // left behind by this call, and the writer cannot be used.
  [[nodiscard]] bool open(const QString &path, const Format &format);

  // Encodes `frame` with time stamp `time` and duration `duration` (100 ns
  // units), kept to the millisecond; a time not after the previous frame's
  // becomes one millisecond after it. A frame of another size is cropped or
  // padded with black to the frame size (its sides made even). False when the frame is null or encoding
  // or writing failed; the file keeps the frames written before.
  [[nodiscard]] bool writeFrame(const QImage &frame, qint64 time, qint64 duration);

  // Flushes the encoder, writes the file's index and closes it. False when
  // any of that failed (the file is closed all the same). Only once.
  bool finalize();

  bool isOpen() const;
  int framesWritten() const;

private:
  struct Private;
  std::unique_ptr<Private> d;
};
