#pragma once
// PageLife: the life of one editor page as a single state, changed only by
// moveTo(), which refuses every change the chart below lacks. The editor
// host (CCodeEditor) makes most changes; its call channel
// (CEditorCallChannel) makes the two of responsiveness and reads the state
// to decide what may be sent. Owned by the editor; user-interface thread.
//
//      NoPage ──wanted──▶ Loading ──bridge up──▶ Starting ──sequence done──▶ Shown ◀──▶ Unresponsive
//                           ▲  │ lost              │ lost            time-out ─┘  │ heard   │
//                           └──┴───────────────────┘                              │         │
//     (restarts; after 3, or another version: Failed)            lost ┌─────────────┴─────────┘
//                                                                   ▼
//      Shown ◀──sequence done── Restoring ◀──bridge up── Lost ◀────┘ (render process died,
//                                    └──────lost────────▶ ▲           or the page navigated)
//
//      Shown ──hidden long, quiet──▶ PutAway ──shown or called──▶ Waking ──bridge up──▶ Returning ──▶ Shown
//                                                                 ▲  └──lost─┘  lost       │
//                                                                 └────────────────────────┘
//
//      Lost, Restoring, Waking, Returning ──lost too often──▶ Gone
//      every state ──editor destroyed──▶ Closed
//
// Which states: "bridge up" means the page's script bridge has reported
// itself and the state's sequence (load, restore or return) is being sent;
// Unresponsive is a page that shows its document but missed a time-out.
// Starting, Restoring and Returning may also end Unresponsive, when the
// sequence's last call timed out.
//
// Set ZARNIK_PAGE_TRACE=1 (or the logging rule zarnik.editor.page.debug=true)
// to print every change with its reason.

#include <QObject>

enum class PageState {
  NoPage,       // no page yet (pages on demand): nothing can have been typed
  Loading,      // the first page loads; its bridge is not up
  Starting,     // its bridge is up: the load sequence (file, scripts, text) is on its way
  Shown,        // the page shows the document and answers
  Unresponsive, // it shows the document, but a call missed its time-out
  Lost,         // it showed the document and was lost; a new page loads
  Restoring,    // the new page's bridge is up: it takes the host's copy of the text
  PutAway,      // hidden long and discarded; the host keeps text and session
  Waking,       // a page put away loads again
  Returning,    // its bridge is up: it takes back text and session
  Failed,       // the page never showed the document ("Javascript error!", it kept dying, or its version is not ours)
  Gone,         // lost and not restored (it kept dying): the host's copy is all there is
  Closed,       // the editor is being destroyed
};

constexpr int kPageStateCount = int(PageState::Closed) + 1;

// "Shown", "Lost", ...
const char *pageStateName(PageState state);
// True for each change the chart has.
bool pageTransitionAllowed(PageState from, PageState to);

// Facts that follow from a state.
namespace PageFacts {
// The page shows the document (ordinary calls can go).
inline bool showsDocument(PageState s) { return s == PageState::Shown || s == PageState::Unresponsive; }
// The page's script bridge is up and a sequence may be sent.
inline bool bridgeUp(PageState s)
{
  return s == PageState::Starting || s == PageState::Restoring || s == PageState::Returning || showsDocument(s);
}
// The page showed the document at some time: calls made now wait for it.
inline bool everShown(PageState s)
{
  return showsDocument(s) || s == PageState::Lost || s == PageState::Restoring || s == PageState::PutAway
         || s == PageState::Waking || s == PageState::Returning || s == PageState::Gone;
}
// What the host last heard of the page's state (undo, save mark) holds: it
// answers, it never showed the document, or it was put away with it.
inline bool stateKnown(PageState s)
{
  return s != PageState::Unresponsive && s != PageState::Lost && s != PageState::Restoring && s != PageState::Gone;
}
// Put away, or on its way back.
inline bool away(PageState s) { return s == PageState::PutAway || s == PageState::Waking || s == PageState::Returning; }
} // namespace PageFacts

class PageLife : public QObject
{
  Q_OBJECT

public:
  explicit PageLife(PageState initial = PageState::NoPage, QObject *parent = nullptr);

  PageState state() const { return m_state; }
  // Changes the state to `to` if the chart allows it, tracing `why`; false
  // (and nothing changes) otherwise. Moving to the state it is in is a
  // change only where the chart has it (a restart), else refused.
  bool moveTo(PageState to, const char *why);
  // Names the page in the trace (the document's id, say).
  void setTraceName(const QString &name) { m_traceName = name; }

signals:
  void changed(PageState from, PageState to);

private:
  PageState m_state;
  QString m_traceName;
};
