#pragma once
// runOnWorker: runs `work` on the thread pool and hands its result to `then`
// on the calling thread (the editor's, the user-interface thread), unless
// `context` has gone meanwhile. For the editor's file reads, which would hold
// the window for seconds on a big file.

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

template <typename Work, typename Then>
void runOnWorker(QObject *context, Work work, Then then)
{
  auto *watcher = new QFutureWatcher<std::invoke_result_t<Work>>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then = std::move(then)] {
    watcher->deleteLater();
    then(watcher->future().result());
  });
  watcher->setFuture(QtConcurrent::run(std::move(work)));
}
