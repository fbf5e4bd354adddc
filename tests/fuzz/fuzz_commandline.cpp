// The command line: whatever the arguments, every request is an absolute,
// clean path of the file system (never one of Qt's resources), with a line
// and column that are 0 or a place, and no more requests than arguments.
#include "fuzzinput.h"

#include "core/commandline.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzInput in(data, size);
  QStringList args;
  const int count = in.number(6);
  for (int i = 0; i < count; ++i)
    args << in.units(48);
  const QString folder = QStringLiteral("/tmp/zarnik-fuzz-") + in.units(8).remove(QLatin1Char('/'));
  const QList<OpenRequest> requests = CommandLine::ParseOpenArguments(args, folder);
  FUZZ_CHECK(requests.size() <= args.size());
  for (const OpenRequest &r : requests) {
    FUZZ_CHECK(r.path.startsWith(QLatin1Char('/')));
    FUZZ_CHECK(QDir::cleanPath(r.path) == r.path);
    FUZZ_CHECK(r.line >= 0 && r.column >= 0);
    FUZZ_CHECK(r.column == 0 || r.line > 0);
  }
  return 0;
}
