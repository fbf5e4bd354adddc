// Expanding a folder of many files in the file tree: the time until the
// first items show, until all of them are in place and painted, and the
// longest time the event loop was held up meanwhile (a 2 ms timer measures
// the gaps). Also collapsing the full folder, which forgets its items, and
// the worker's reading alone.
//
// Usage: bench_filetree [runs]   (default 3; folders are made in /tmp)

#include "core/wildcardmatch.h"
#include "filebrowser/filetreewnd.h"
#include "filebrowser/folderreader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool makeFiles(const QString &folder, int count)
{
  if (!QDir().mkpath(folder))
    return false;
  const QByteArray base = QFile::encodeName(folder);
  for (int i = 0; i < count; ++i) {
    const QByteArray name = base + "/file" + QByteArray::number(i) + ".txt";
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0)
      return false;
    ::close(fd);
  }
  return true;
}

struct Figures
{
  double firstMs = 0;
  double allMs = 0;
  double worstGapMs = 0;
  double collapseMs = 0;
  int items = 0;
};

Figures expandOnce(CFileTreeWnd &tree, const QString &root, const QString &name)
{
  Figures figures;
  tree.LoadTree(root);
  while (tree.isBusy())
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  tree.topLevelItem(0)->setExpanded(true);
  while (tree.isBusy())
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  QTreeWidgetItem *folder = tree.childNamed(tree.topLevelItem(0), name);
  if (!folder)
    return figures;

  QElapsedTimer sinceTick;
  qint64 worst = 0;
  QTimer ticker;
  ticker.setInterval(2);
  QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
    worst = std::max(worst, sinceTick.nsecsElapsed());
    sinceTick.restart();
  });

  // Waits in an event loop, as the program does: a busy wait here would take
  // the processor from the worker that reads the folder.
  QElapsedTimer clock;
  QEventLoop loop;
  QMetaObject::Connection done = QObject::connect(&tree, &CFileTreeWnd::folderFilled, &loop, [&](QTreeWidgetItem *item) {
    if (item == folder)
      loop.quit();
  });
  QObject::connect(tree.model(), &QAbstractItemModel::rowsInserted, &loop, [&](const QModelIndex &parent) {
    if (figures.firstMs == 0 && parent.data().toString() == name)
      figures.firstMs = clock.nsecsElapsed() / 1e6;
  });
  ticker.start();
  sinceTick.start();
  clock.start();
  folder->setExpanded(true);
  worst = std::max(worst, sinceTick.nsecsElapsed());
  loop.exec();
  tree.viewport()->repaint();
  figures.allMs = clock.nsecsElapsed() / 1e6;
  if (figures.firstMs == 0)
    figures.firstMs = figures.allMs;
  ticker.stop();
  QObject::disconnect(done);
  figures.worstGapMs = worst / 1e6;
  figures.items = folder->childCount();

  clock.restart();
  folder->setExpanded(false);
  figures.collapseMs = clock.nsecsElapsed() / 1e6;
  return figures;
}

} // namespace

int main(int argc, char **argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

  QTemporaryDir dir;
  const QList<int> sizes{10000, 50000};
  for (int size : sizes) {
    if (!makeFiles(dir.filePath(QStringLiteral("f%1").arg(size)), size)) {
      std::fprintf(stderr, "cannot make the files\n");
      return 1;
    }
  }

  CFileTreeWnd tree;
  tree.resize(400, 800);
  tree.show();
  std::printf("%-8s %-4s %10s %10s %12s %12s %8s\n", "files", "run", "first ms", "all ms", "worst gap ms",
              "collapse ms", "items");
  for (int size : sizes) {
    for (int run = 1; run <= runs; ++run) {
      const Figures f = expandOnce(tree, dir.path(), QStringLiteral("f%1").arg(size));
      std::printf("%-8d %-4d %10.1f %10.1f %12.1f %12.1f %8d\n", size, run, f.firstMs, f.allMs, f.worstGapMs,
                  f.collapseMs, f.items);
    }
  }
  // The worker's part alone: reading, matching and sorting.
  for (int size : sizes) {
    QElapsedTimer clock;
    clock.start();
    const FolderListing listing =
      FolderReader::Read(dir.filePath(QStringLiteral("f%1").arg(size)), SplitFilterPatterns(QStringLiteral("*.*")));
    std::printf("read only, %d files: %.1f ms (%lld listed)\n", size, clock.nsecsElapsed() / 1e6,
                static_cast<long long>(listing.files.size()));
  }
  std::printf("targets: all items under 300 ms (10,000) and 1,500 ms (50,000); no gap over about 200 ms\n");
  return 0;
}
