/*
 * Shows a progress bar and a Cancel button for a running search, driven by the search object's
 * signals. A report with done == 0 starts a one-shot timer, and the widget appears if the search
 * is still running when that fires. When a search ends after 120 ms, onFinished stops the timer
 * and nothing is shown.
 */
#include "shell/searchprogress.h"

#include "search/findall.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

namespace {
// A quick search shows nothing: the part comes only if it is still running then.
constexpr int kShowAfterMs = 300;
} // namespace

CSearchProgress::CSearchProgress(CFindAll *search, QWidget *parent)
  : QWidget(parent), m_search(search), m_bar(new QProgressBar(this)), m_cancel(new QToolButton(this)),
    m_showSoon(new QTimer(this))
{
  setObjectName(QStringLiteral("SearchProgress"));
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_bar->setMaximumWidth(220);
  m_bar->setTextVisible(true);
  m_cancel->setText(QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("SearchCancel"));
  layout->addWidget(m_bar);
  layout->addWidget(m_cancel);
  // An explicit hide keeps the widget hidden when its parent is shown.
  hide();
  m_showSoon->setSingleShot(true);
  m_showSoon->setInterval(kShowAfterMs);
  connect(m_showSoon, &QTimer::timeout, this, [this] {
    if (m_search->isSearching())
      show();
  });
  connect(search, &CFindAll::searchProgress, this, &CSearchProgress::onProgress);
  connect(search, &CFindAll::searchFinished, this, &CSearchProgress::onFinished);
  connect(m_cancel, &QToolButton::clicked, search, &CFindAll::cancel);
}

void CSearchProgress::onProgress(int done, int total)
{
  m_bar->setRange(0, total);
  m_bar->setValue(done);
  m_bar->setFormat(m_search->searchName() + QStringLiteral(": %v of %m documents"));
  // A part still visible from the previous search stays up and needs no timer.
  if (done == 0 && !isVisible())
    m_showSoon->start();
}

void CSearchProgress::onFinished()
{
  if (m_search->isSearching())
    return; // the next request has started
  m_showSoon->stop();
  hide();
}
