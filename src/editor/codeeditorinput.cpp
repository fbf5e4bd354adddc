// CCodeEditor's input: the keys the application takes before the page
// (accelerators, the fold keys, Alt keys without their letter), the count of
// keys passed to the page, the mouse wheel's zoom, the context menu, and the
// resting caret the host blinks over the view. Part of CCodeEditor
// (codeeditor.cpp); user-interface thread.

#include "editor/codeeditor.h"

#include "core/commandids.h"
#include "core/commandtable.h"
#include "editor/hostcaret.h"
#include "ui/commandactions.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace {

// The window's own actions: those are the accelerators (a window adds its
// command actions to itself). Not every object under the window: that walk
// ran on every key and grew with every document open.
bool defaultAcceleratorMatch(QWidget *window, const QKeySequence &key)
{
  if (!window)
    return false;
  const auto actions = window->actions();
  for (QAction *a : actions) {
    if (!a->isEnabled())
      continue;
    const auto shortcuts = a->shortcuts();
    for (const QKeySequence &s : shortcuts)
      if (s.matches(key) == QKeySequence::ExactMatch)
        return true;
  }
  return false;
}

} // namespace

int CCodeEditor::GetZoom() const
{
  return qRound(zoomFactor() * 100.0);
}

void CCodeEditor::SetZoom(int percent)
{
  // The engine accepts 25 % to 500 %.
  m_hostCaret->restartOff(); // the page lays out again and moves its caret
  setZoomFactor(qBound(25, percent, 500) / 100.0);
}

void CCodeEditor::resizeEvent(QResizeEvent *event)
{
  m_hostCaret->restartOff();
  QWebEngineView::resizeEvent(event);
}

void CCodeEditor::onCaretHandover(const QVariantList &caret)
{
  if (caret.size() != 8) {
    m_hostCaret->release();
    return;
  }
  // Edges rounded one by one, as the engine snaps a border to whole pixels.
  const qreal zoom = zoomFactor();
  const auto pixels = [&](int i) { return qRound(caret.at(i).toDouble() * zoom); };
  const QRect rect = QRect(pixels(0), pixels(1), qMax(1, pixels(2)), pixels(3)) & this->rect();
  const QColor color(qBound(0, caret.at(4).toInt(), 255), qBound(0, caret.at(5).toInt(), 255),
                     qBound(0, caret.at(6).toInt(), 255), qBound(0, qRound(caret.at(7).toDouble() * 255), 255));
  m_hostCaret->takeOver(rect, color);
}

// --- Keyboard, mouse and menu --------------------------------------------------

void CCodeEditor::installFocusProxyFilter()
{
  QWidget *proxy = focusProxy();
  if (!proxy || proxy == m_filteredProxy)
    return;
  if (m_filteredProxy)
    m_filteredProxy->removeEventFilter(this);
  m_filteredProxy = proxy;
  proxy->installEventFilter(this);
}

bool CCodeEditor::event(QEvent *e)
{
  if (e->type() == QEvent::ChildPolished || e->type() == QEvent::ChildAdded)
    QTimer::singleShot(0, this, &CCodeEditor::installFocusProxyFilter);
  return QWebEngineView::event(e);
}

bool CCodeEditor::eventFilter(QObject *watched, QEvent *e)
{
  if (watched != m_filteredProxy)
    return QWebEngineView::eventFilter(watched, e);
  switch (e->type()) {
  case QEvent::ShortcutOverride: {
    // The application's accelerators come first: keep the page from claiming them.
    auto *key = static_cast<QKeyEvent *>(e);
    const QKeySequence seq(key->keyCombination());
    if (defaultAcceleratorMatch(window(), seq)) {
      e->ignore();
      return true;
    }
    break;
  }
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::InputMethod:
    m_hostCaret->restartOff();
    break;
  case QEvent::KeyPress:
    m_hostCaret->restartOff();
    if (handleKey(static_cast<QKeyEvent *>(e)))
      return true;
    ++m_keysSent; // on its way to the page
    break;
  case QEvent::KeyRelease:
    ++m_keysSent;
    break;
  case QEvent::Wheel:
    m_hostCaret->restartOff();
    // Only the application zooms.
    if (static_cast<QWheelEvent *>(e)->modifiers() & Qt::ControlModifier)
      return true;
    break;
  case QEvent::ContextMenu:
    contextMenuEvent(static_cast<QContextMenuEvent *>(e));
    return true;
  default:
    break;
  }
  return QWebEngineView::eventFilter(watched, e);
}

bool CCodeEditor::handleKey(QKeyEvent *key)
{
  const Qt::KeyboardModifiers mods = key->modifiers();
  if (key->key() == Qt::Key_Escape && !(mods & Qt::AltModifier)) {
    Call(PageFunction::CloseInlineEditor);
    return false; // normal handling goes on
  }
  if (!(mods & Qt::AltModifier))
    return false;
  if (mods & Qt::ControlModifier)
    return true; // Alt+Ctrl: swallowed
  const int k = key->key();
  if (mods & Qt::ShiftModifier) {
    if (k == Qt::Key_L)
      UnfoldSelection();
    else if (k == Qt::Key_O)
      UnfoldAll();
    return true; // every Alt+Shift key is taken here
  }
  if (k == Qt::Key_L) {
    FoldSelection();
    return true;
  }
  if (k == Qt::Key_O) {
    FoldAll();
    return true;
  }
  // Other Alt keys reach the menus (their mnemonics are shortcuts) and the
  // page's own key bindings, but never type their letter into the text: the
  // page gets the same key without its text.
  if (!key->text().isEmpty() && m_filteredProxy) {
    QKeyEvent bare(key->type(), key->key(), mods, key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), QString(), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(m_filteredProxy, &bare);
    key->setAccepted(bare.isAccepted());
    return true;
  }
  return false;
}

QMenu *CCodeEditor::createContextMenu(QWidget *parent)
{
  const CommandTable::MenuItem popup = CommandTable::menu(MenuId::EditorContext).value(0);
  auto *menu = new QMenu(popup.text, parent);
  CommandActions::fillMenu(menu, popup.items, [menu](int id) -> QAction * {
    const CommandTable::Entry *entry = CommandTable::find(id);
    return entry ? CommandActions::makeAction(*entry, menu) : nullptr;
  });
  return menu;
}

void CCodeEditor::setContextMenuFactory(ContextMenuFactory factory)
{
  m_contextMenuFactory = std::move(factory);
}

void CCodeEditor::contextMenuEvent(QContextMenuEvent *event)
{
  QMenu *menu = m_contextMenuFactory ? m_contextMenuFactory(this) : nullptr;
  if (!menu)
    menu = createContextMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu, &QMenu::triggered, this, [this](QAction *a) {
    bool ok = false;
    const int id = a->data().toInt(&ok);
    if (ok)
      emit contextCommand(id);
  });
  menu->popup(event->globalPos());
  event->accept();
}
