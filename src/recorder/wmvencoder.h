#pragma once
// WmvEncoder: what CWmvWriter does with FFmpeg, behind a table of virtual
// functions. FFmpeg and the codec libraries it brings (some ninety, 17 MB
// resident) are loaded only when a recording starts: the encoder lives in
// the module zarnik-wmv.so (src/recorder/wmvmodule), which the writer opens
// on its first use. The module comes from the same build as the program;
// its entry point's name carries the version of this interface.

#include "recorder/wmvwriter.h"

class WmvEncoder
{
public:
  virtual ~WmvEncoder() = default;
  // As CWmvWriter's functions of the same names.
  virtual bool open(const QString &path, const CWmvWriter::Format &format) = 0;
  virtual bool writeFrame(const QImage &frame, qint64 time, qint64 duration) = 0;
  virtual bool finalize() = 0;
  virtual bool isOpen() const = 0;
  virtual int framesWritten() const = 0;
};

// The module's one exported function: a new encoder, owned by the caller.
#define ZARNIK_WMV_ENCODER_ENTRY "zarnikNewWmvEncoder1"
using NewWmvEncoderFunction = WmvEncoder *(*)();
