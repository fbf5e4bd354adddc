#include "run/messagewnd.h"

#include "run/shellthread.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// Block state of a display line that continues the line before it.
constexpr int ContinuationState = 1;

// Brings "\r\n" and a lone "\r" to the document's "\n"; a text's leading "\n"
// that completes a "\r" ending the previous text is dropped, so a pair split
// between two chunks still breaks the line once.
QString normalizeBreaks(const QString &text, bool *lastEndedWithCr)
{
  QString result = text;
  if (*lastEndedWithCr && result.startsWith(QLatin1Char('\n')))
    result.remove(0, 1);
  if (!text.isEmpty())
    *lastEndedWithCr = text.endsWith(QLatin1Char('\r'));
  if (result.contains(QLatin1Char('\r'))) {
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  }
  return result;
}
} // namespace

CMessageWnd::CMessageWnd(QWidget *parent) : QPlainTextEdit(parent)
{
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setFocusPolicy(Qt::StrongFocus);

  for (int code = 0; code < 5; ++code)
    m_formats[code].setForeground(colourForCode(code));

  m_flushTimer.setSingleShot(true);
  m_flushTimer.setInterval(0);
  connect(&m_flushTimer, &QTimer::timeout, this, &CMessageWnd::insertSlice);

  RegisterConsoleSink(this);
}

CMessageWnd::~CMessageWnd()
{
  if (RegisteredConsoleSink() == this)
    RegisterConsoleSink(nullptr);
}

QColor CMessageWnd::colourForCode(int code)
{
  switch (code) {
  case ConsoleRed:
    return QColor(255, 0, 0);
  case ConsoleYellow:
    return QColor(255, 255, 0);
  case ConsoleBlue:
    return QColor(0, 0, 255);
  default: // black, echo and unknown codes
    return QColor(0, 0, 0);
  }
}

void CMessageWnd::setRunnerInput(RunnerInput input)
{
  m_runnerInput = std::move(input);
}

const QTextCharFormat &CMessageWnd::formatFor(int colour)
{
  return m_formats[(colour >= 0 && colour < 5) ? colour : 0];
}

void CMessageWnd::appendConsoleText(const QString &text, int colour)
{
  const QString normalized = normalizeBreaks(text, &m_lastEndedWithCr);
  if (normalized.isEmpty())
    return;
  const int code = (colour >= 0 && colour < 5) ? colour : 0;
  if (!m_pending.isEmpty() && m_pending.last().colour == code)
    m_pending.last().text += normalized;
  else
    m_pending.append(Run{normalized, code});
  scheduleFlush();
}

void CMessageWnd::focusConsole()
{
  emit textShown(); // the pane shows and pins itself
  setFocus(Qt::OtherFocusReason);
}

void CMessageWnd::clearConsole()
{
  m_pending.clear();
  m_pendingHead = 0;
  m_flushTimer.stop();
  m_lastEndedWithCr = false;
  // Like setting the window text: the formatting goes with the text. A line
  // being typed stays.
  document()->clear();
  m_lineLength = 0;
  m_inputStart = -1;
  showInput();
}

void CMessageWnd::setInputOpen(bool open)
{
  m_inputOpen = open;
  m_input.clear();
  m_inputCaret = 0;
  QTextCursor cursor(document());
  hideInput(cursor);
  showInput();
}

void CMessageWnd::hideInput(QTextCursor &cursor)
{
  if (m_inputStart < 0)
    return;
  cursor.setPosition(m_inputStart);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  m_inputStart = -1;
}

void CMessageWnd::showInput()
{
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  if (m_inputOpen && !m_input.isEmpty()) {
    m_inputStart = cursor.position();
    cursor.insertText(m_input, formatFor(ConsoleEcho));
    cursor.setPosition(m_inputStart + m_inputCaret);
  }
  // The caret sits where typing goes, so the view follows the output.
  setTextCursor(cursor);
  ensureCursorVisible();
}

void CMessageWnd::scheduleFlush()
{
  if (!m_flushTimer.isActive())
    m_flushTimer.start();
}

void CMessageWnd::flushPendingText()
{
  while (!m_pending.isEmpty())
    insertSlice();
}

QString CMessageWnd::consoleText()
{
  flushPendingText();
  return textBetween(0, m_inputStart >= 0 ? m_inputStart : document()->characterCount() - 1);
}

void CMessageWnd::insertSlice()
{
  if (m_pending.isEmpty())
    return;
  QElapsedTimer clock;
  clock.start();
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  hideInput(cursor);
  cursor.movePosition(QTextCursor::End);
  do {
    Run &run = m_pending.first();
    qsizetype take = qMin<qsizetype>(run.text.size() - m_pendingHead, FlushStepChars);
    // Never split a surrogate pair between two steps.
    if (m_pendingHead + take < run.text.size() && run.text.at(m_pendingHead + take - 1).isHighSurrogate())
      ++take;
    insertStep(cursor, run.text.mid(m_pendingHead, take), run.colour);
    m_pendingHead += take;
    if (m_pendingHead >= run.text.size()) {
      m_pending.removeFirst();
      m_pendingHead = 0;
    }
  } while (!m_pending.isEmpty() && clock.elapsed() < FlushPassMs);
  cursor.endEditBlock();

  // The line being typed comes back after the output. The focus stays where
  // it is: keys typed elsewhere (in the editor) must not become the
  // program's input. A run takes the focus once, when it starts.
  showInput();
  emit textShown();

  if (!m_pending.isEmpty())
    scheduleFlush();
}

void CMessageWnd::insertStep(QTextCursor &cursor, const QString &text, int colour)
{
  const QTextCharFormat &format = formatFor(colour);
  qsizetype done = 0; // inserted up to here
  qsizetype pos = 0;
  while (pos < text.size()) {
    qsizetype newline = text.indexOf(QLatin1Char('\n'), pos);
    const qsizetype segmentEnd = newline < 0 ? text.size() : newline;
    const qsizetype room = DisplayLineChars - m_lineLength;
    if (segmentEnd - pos <= room) {
      if (newline < 0) {
        m_lineLength += int(segmentEnd - pos);
        break;
      }
      m_lineLength = 0;
      pos = newline + 1;
      continue;
    }
    // The line is too long to show whole: continue it on a display line
    // marked as a continuation, which copying joins again.
    qsizetype cut = pos + room;
    if (cut > pos && text.at(cut - 1).isHighSurrogate())
      --cut;
    cursor.insertText(text.mid(done, cut - done), format);
    cursor.insertBlock();
    cursor.block().setUserState(ContinuationState);
    done = cut;
    pos = cut;
    m_lineLength = 0;
  }
  if (done < text.size())
    cursor.insertText(done == 0 ? text : text.mid(done), format);
}

QString CMessageWnd::textBetween(int start, int end) const
{
  QString result;
  QTextBlock block = document()->findBlock(start);
  while (block.isValid() && block.position() <= end) {
    if (block.position() > start && block.userState() != ContinuationState)
      result += QLatin1Char('\n');
    const int from = qMax(start, block.position()) - block.position();
    const int to = qMin(end, block.position() + block.length() - 1) - block.position();
    if (to > from)
      result += block.text().mid(from, to - from);
    block = block.next();
  }
  return result;
}

QMimeData *CMessageWnd::createMimeDataFromSelection() const
{
  const QTextCursor cursor = textCursor();
  auto *data = new QMimeData;
  data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
  return data;
}

bool CMessageWnd::event(QEvent *event)
{
  // Tab and Shift+Tab are characters for the process, not focus moves.
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      keyPressEvent(key);
      return true;
    }
  }
  return QPlainTextEdit::event(event);
}

void CMessageWnd::keyPressEvent(QKeyEvent *event)
{
  // Copying and selecting stay with the control, and so do keys without a
  // character that do not edit the input line (Up, Page Down...).
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  if (m_inputOpen && m_runnerInput && editInput(event)) {
    event->accept();
    return;
  }
  if (event->text().isEmpty()) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  event->accept(); // typed characters never go into the log itself
}

bool CMessageWnd::editInput(QKeyEvent *event)
{
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (key == Qt::Key_D && mods == Qt::ControlModifier) {
    sendInput(RunnerMessage::EndOfInput);
    return true;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
    sendInput(RunnerMessage::Line);
    return true;
  }
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return false;
  // A character beyond the basic plane is two code units, edited as one.
  const auto pairBefore = [this](int at) {
    return at >= 2 && m_input.at(at - 1).isLowSurrogate() && m_input.at(at - 2).isHighSurrogate();
  };
  const auto pairAfter = [this](int at) {
    return at + 1 < m_input.size() && m_input.at(at).isHighSurrogate() && m_input.at(at + 1).isLowSurrogate();
  };
  switch (key) {
  case Qt::Key_Backspace:
    if (m_inputCaret > 0) {
      const int count = pairBefore(m_inputCaret) ? 2 : 1;
      m_inputCaret -= count;
      m_input.remove(m_inputCaret, count);
    }
    break;
  case Qt::Key_Delete:
    if (m_inputCaret < m_input.size())
      m_input.remove(m_inputCaret, pairAfter(m_inputCaret) ? 2 : 1);
    break;
  case Qt::Key_Left:
    m_inputCaret = qMax(0, m_inputCaret - (pairBefore(m_inputCaret) ? 2 : 1));
    break;
  case Qt::Key_Right:
    m_inputCaret = qMin(int(m_input.size()), m_inputCaret + (pairAfter(m_inputCaret) ? 2 : 1));
    break;
  case Qt::Key_Home:
    m_inputCaret = 0;
    break;
  case Qt::Key_End:
    m_inputCaret = int(m_input.size());
    break;
  default: {
    QString typed;
    for (const QChar ch : event->text()) {
      if (ch == QLatin1Char('\t') || ch.isPrint() || ch.isSurrogate())
        typed += ch;
    }
    if (typed.isEmpty())
      return false;
    m_input.insert(m_inputCaret, typed);
    m_inputCaret += int(typed.size());
    break;
  }
  }
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  hideInput(cursor);
  cursor.endEditBlock();
  showInput();
  return true;
}

void CMessageWnd::sendInput(int message)
{
  const QString text = m_input;
  m_input.clear();
  m_inputCaret = 0;
  // After Ctrl+D the program reads no more.
  if (message == RunnerMessage::EndOfInput)
    m_inputOpen = false;
  QTextCursor cursor(document());
  hideInput(cursor);
  showInput();
  // The runner echoes what it takes into the log.
  m_runnerInput(message, text);
}

void CMessageWnd::contextMenuEvent(QContextMenuEvent *event)
{
  emit contextMenuRequested(event->globalPos());
  event->accept();
}
