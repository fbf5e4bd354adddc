/*
 * Forwards each writer call to an encoder object that comes from a module loaded at run time. The
 * first open() resolves the module's entry and creates the encoder, which then serves this writer
 * until it is destroyed. Before that, writing and finalizing return false and the frame count is
 * 0.
 */
#include "recorder/wmvwriter.h"

#include "core/appfolder.h"
#include "recorder/wmvencoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace {

const char ModuleName[] = "zarnik-wmv.so";

// Beside the executable in the build folder; installed, in <prefix>/lib/zarnik.
QString modulePath()
{
  const QString beside = ApplicationFolder() + QLatin1Char('/') + QLatin1String(ModuleName);
  if (QFileInfo::exists(beside))
    return beside;
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/zarnik/")
                         + QLatin1String(ModuleName));
}

// The module's entry, loaded once and kept; null when it cannot be loaded.
NewWmvEncoderFunction newEncoderFunction()
{
  static QMutex mutex;
  static bool tried = false;
  static NewWmvEncoderFunction entry = nullptr;
  QMutexLocker lock(&mutex);
  // A failed attempt counts too: later calls get the same null at once, with no second load and no
  // repeated warning, until the program restarts. The mutex lets writers on different threads
  // share this one attempt.
  if (!tried) {
    tried = true;
    // Destroying a QLibrary does not unload its library, so the entry stays valid after this local
    // is gone.
    QLibrary module(modulePath());
    entry = reinterpret_cast<NewWmvEncoderFunction>(module.resolve(ZARNIK_WMV_ENCODER_ENTRY));
    if (!entry)
      qWarning("recorder: %s", qPrintable(module.errorString()));
  }
  return entry;
}

} // namespace

struct CWmvWriter::Private
{
  std::unique_ptr<WmvEncoder> encoder;
};

CWmvWriter::CWmvWriter() : d(std::make_unique<Private>()) {}

CWmvWriter::~CWmvWriter() = default;

bool CWmvWriter::isOpen() const
{
  return d->encoder && d->encoder->isOpen();
}

int CWmvWriter::framesWritten() const
{
  return d->encoder ? d->encoder->framesWritten() : 0;
}

bool CWmvWriter::open(const QString &path, const Format &format)
{
  if (!d->encoder) {
    const NewWmvEncoderFunction newEncoder = newEncoderFunction();
    if (!newEncoder)
      return false; // no encoder
    d->encoder.reset(newEncoder());
  }
  return d->encoder->open(path, format);
}

bool CWmvWriter::writeFrame(const QImage &frame, qint64 time, qint64 duration)
{
  return d->encoder && d->encoder->writeFrame(frame, time, duration);
}

bool CWmvWriter::finalize()
{
  return d->encoder && d->encoder->finalize();
}
