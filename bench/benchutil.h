#pragma once
// Helpers shared by the bench programs.
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace Bench {

// Runs the event loop until done() or the time-out, never sleeping between
// rounds (QTest::qWaitFor does, which slows page loads tenfold).
template <typename Predicate>
bool waitFor(Predicate done, int timeoutMs)
{
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done())
      loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  poll.start(1);
  if (!done())
    loop.exec();
  return done();
}

// The value below which the fraction p of the values lie.
inline double percentile(std::vector<double> values, double p)
{
  std::sort(values.begin(), values.end());
  return values.at(std::min(values.size() - 1, size_t(p * double(values.size()))));
}

} // namespace Bench
