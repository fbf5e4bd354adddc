// CCodeEditor's calls and text transfer: every call to the page goes through
// the call channel from here; the text taken as a job (the keys sent first,
// the host's copy when the page vouches for it), long texts sent in pieces,
// the save mark, reloads, and the page's own messages (its changes and
// state) kept in the host's copy. Part of CCodeEditor (codeeditor.cpp);
// user-interface thread.

#include "editor/codeeditor.h"

#include "core/heaptrim.h"
#include "core/sourcetext.h"
#include "core/textshadow.h"
#include "editor/editorbridge.h"
#include "editor/editorpage.h"
#include "editor/workerjob.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <climits>
#include <cmath>
#include <memory>

namespace {

// Undoes the page's escape of texts holding U+FEFF: "\\" and "\uFEFF".
QString unescapeChannelText(const QString &escaped)
{
  QString out;
  out.reserve(escaped.size());
  for (qsizetype i = 0; i < escaped.size(); ++i) {
    const QChar c = escaped.at(i);
    if (c == QLatin1Char('\\') && i + 1 < escaped.size()) {
      if (escaped.at(i + 1) == QLatin1Char('\\')) {
        out.append(c);
        ++i;
        continue;
      }
      if (escaped.mid(i + 1, 5) == QLatin1String("uFEFF")) {
        out.append(QChar(0xFEFF));
        i += 5;
        continue;
      }
    }
    out.append(c);
  }
  return out;
}

// A value of the page as the host reads it: whole numbers as integers.
QVariant pageValue(const QString &type, const QVariant &value)
{
  if (type == QLatin1String("number")) {
    const double d = value.toDouble();
    const bool whole = std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= INT_MAX;
    return whole ? QVariant(static_cast<int>(d)) : QVariant(d);
  }
  if (type == QLatin1String("boolean"))
    return value.toBool();
  if (type == QLatin1String("string"))
    return value.toString();
  if (type == QLatin1String("escaped-string"))
    return unescapeChannelText(value.toString());
  if (type == QLatin1String("object"))
    return value;
  return QVariant();
}

} // namespace

void CCodeEditor::sendToPage(int id, const QString &name, const QVariantList &args)
{
  if (m_page->lifecycleState() != QWebEnginePage::LifecycleState::Active) {
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    if (!isVisible())
      m_freezeTimer->start(); // back to sleep once the work is done
  }
  emit m_bridge->callRequested(id, name, args);
}

void CCodeEditor::onCallFinished(int id, bool ok, const QString &type, const QVariant &value)
{
  m_calls->answer(id, ok, pageValue(type, value));
}

qint64 CCodeEditor::callsSent() const
{
  return m_calls->sentCount();
}

bool CCodeEditor::isResponsive() const
{
  return m_calls->isResponsive();
}

// --- Calls -------------------------------------------------------------------------

void CCodeEditor::postCall(bool setup, PageFunction function, const QVariantList &args, QObject *context,
                           CallCallback callback)
{
  const QString name = PageProtocol::name(function);
  const CallKind kind = PageProtocol::kind(function);
  if (setup)
    m_calls->postSetup(name, args, kind, context, std::move(callback));
  else
    m_calls->post(name, args, kind, context, std::move(callback));
}

void CCodeEditor::setupCall(PageFunction function, const QVariantList &args, QObject *context, CallCallback callback)
{
  postCall(true, function, args, context, std::move(callback));
}

void CCodeEditor::Call(PageFunction function, const QVariantList &args, QObject *context, CallCallback callback)
{
  postCall(m_settlingAtLoad, function, args, context, std::move(callback));
}

void CCodeEditor::PostScript(const QString &script, CallKind kind)
{
  if (m_settlingAtLoad)
    m_calls->postSetup(QStringLiteral("eval"), {script}, kind);
  else
    m_calls->post(QStringLiteral("eval"), {script}, kind);
}

void CCodeEditor::PostCall(const QString &name, const QVariantList &args, CallKind kind, QObject *context,
                           CallCallback callback)
{
  m_calls->post(name, args, kind, context, std::move(callback));
}

void CCodeEditor::ExecDocumentCommand(const QString &command)
{
  Call(PageFunction::DocumentCommand, {command});
}

// --- Text and state ------------------------------------------------------------------

namespace {

// A text job waits this long at most for keys that never reach the page
// (one the engine kept, an input method's): the page answers all along.
constexpr int kKeyWaitMs = 1000;

constexpr int kKeyPollMs = 10;

} // namespace

struct CCodeEditor::TextRequest
{
  QPointer<QObject> context;
  bool hasContext = false;
  TextCallback done;
  int keysSent = 0;
  int keysSeen = -1;
  QElapsedTimer sinceKeysMoved;
  bool alive() const { return !hasContext || context; }
};

void CCodeEditor::requestText(QObject *context, TextCallback done)
{
  auto request = std::make_shared<TextRequest>();
  request->context = context;
  request->hasContext = context != nullptr;
  request->done = std::move(done);
  request->keysSent = m_keysSent;
  request->sinceKeysMoved.start();
  askSnapshot(request);
}

void CCodeEditor::askSnapshot(const std::shared_ptr<TextRequest> &request)
{
  using Failure = CEditorCallChannel::Failure;
  const auto fail = [request](Failure why) {
    if (request->alive())
      request->done(std::nullopt, why);
  };
  const auto again = [this, request] {
    QTimer::singleShot(kKeyPollMs, this, [this, request] {
      if (request->alive())
        askSnapshot(request);
    });
  };
  Call(PageFunction::Snapshot, {request->keysSent}, request->context,
           [this, request, fail, again](const CallResult &r) {
             if (!r.ok()) {
               // A page lost as it answered comes back with the host's copy:
               // the question goes to it.
               if (r.failure == Failure::PageLost && pageState() != PageState::Gone)
                 askSnapshot(request);
               else
                 fail(r.failure);
               return;
             }
             const QVariantMap answer = r.value.toMap();
             if (answer.contains(QStringLiteral("waiting"))) {
               const int seen = answer.value(QStringLiteral("waiting")).toInt();
               if (seen != request->keysSeen) {
                 request->keysSeen = seen;
                 request->sinceKeysMoved.restart();
               }
               // Keys still on their way; one that never comes is given up.
               if (request->sinceKeysMoved.elapsed() >= kKeyWaitMs)
                 request->keysSent = 0;
               again();
               return;
             }
             const int revision = answer.value(QStringLiteral("revision"), -1).toInt();
             const QString digest = answer.value(QStringLiteral("digest")).toString();
             if (m_shadow->isInStep() && !digest.isEmpty() && digest == m_shadow->digest()) {
               // The page's changes reached the copy before its answer did.
               TextSnapshot snapshot;
               snapshot.content = m_shadow->content();
               snapshot.newline = m_shadow->newline();
               snapshot.fromHostCopy = true;
               snapshot.revision = revision;
               request->done(snapshot, Failure::None);
               return;
             }
             Call(PageFunction::TextAt, {revision}, request->context,
                      [this, request, revision, fail](const CallResult &t) {
                        if (!t.ok()) {
                          fail(t.failure);
                          return;
                        }
                        if (t.value.typeId() != QMetaType::QString) {
                          askSnapshot(request); // typed into meanwhile: once more
                          return;
                        }
                        TextSnapshot snapshot;
                        snapshot.whole = t.value.toString();
                        snapshot.revision = revision;
                        request->done(snapshot, Failure::None);
                      });
           });
}

std::optional<CCodeEditor::TextSnapshot> CCodeEditor::hostCopy() const
{
  if (!m_shadow->isInStep())
    return std::nullopt;
  TextSnapshot snapshot;
  snapshot.content = m_shadow->content();
  snapshot.newline = m_shadow->newline();
  snapshot.fromHostCopy = true;
  return snapshot;
}

void CCodeEditor::whenSettled(QObject *context, std::function<void()> then)
{
  if (!isLoaded() || m_calls->pendingCount() == 0) {
    then(); // nothing it was asked can change what it told
    return;
  }
  Call(PageFunction::FlushChanges, {}, context, [then](const CallResult &) { then(); });
}

qint64 CCodeEditor::msSinceHeard() const
{
  return m_calls->msSinceHeard();
}

void CCodeEditor::SetText(const QString &text)
{
  postContent(text, false);
}

// A long text goes in pieces of at most kContentPiece characters, each its
// own call (the channel sends one such call per turn of the event loop); the
// last piece's call puts the text together and sets it. Pieces carry their
// transfer's number and their place, so that a transfer that lost a piece
// sets nothing rather than a text with a hole.
void CCodeEditor::MarkClean(int revision)
{
  Call(PageFunction::MarkClean, {revision});
}

void CCodeEditor::ReplaceTextAt(const QString &text, int revision, QObject *context,
                                std::function<void(bool replaced)> done)
{
  postContent(text, false, revision, context, [done](const CallResult &r) {
    if (done)
      done(r.ok() && r.value.toBool());
  });
}

void CCodeEditor::postContent(const QString &text, bool setup, int revision, QObject *context, CallCallback done)
{
  const auto post = [this, setup](PageFunction function, const QVariantList &args) {
    postCall(setup, function, args);
  };
  // The last call sets the text; a job's replacement waits however long
  // the page takes, and says whether the text was still as the job took it.
  const auto postLast = [&](PageFunction function, QVariantList args) {
    if (revision < 0 && !done) {
      post(function, args);
      return;
    }
    args.append(revision);
    m_calls->post(PageProtocol::name(function), args, CallKind::Job, context, std::move(done));
  };
  if (text.size() <= kContentPiece) {
    postLast(PageFunction::SetContent, {text});
    return;
  }
  const int transfer = ++m_contentTransfers;
  if (!setup) {
    // The page tells this text's arrival by its number; split the text for
    // the host's copy meanwhile, away from this thread.
    m_sentTexts.insert(transfer, QtConcurrent::run([text] { return ShadowText::fromText(text); }));
  }
  int index = 0;
  qsizetype at = 0;
  while (text.size() - at > kContentPiece) {
    qsizetype length = kContentPiece;
    if (text.at(at + length - 1).isHighSurrogate())
      --length; // a pair stays whole
    const CEditorCallChannel::TextSlice slice{text, at, length};
    post(PageFunction::TextPiece, {transfer, index++, QVariant::fromValue(slice)});
    at += length;
  }
  const CEditorCallChannel::TextSlice last{text, at, text.size() - at};
  postLast(PageFunction::TextLast, {transfer, index, QVariant::fromValue(last)});
}

void CCodeEditor::takeSentText(int transfer)
{
  const auto sent = m_sentTexts.constFind(transfer);
  if (sent == m_sentTexts.constEnd()) {
    if (transfer != m_lastSentTextTaken)
      m_shadow->markOutOfStep(); // not a text of ours: the page is asked instead
  } else {
    m_lastSentTextTaken = transfer;
    QFuture<ShadowText> split = *sent;
    split.waitForFinished(); // split long before the page has set the text
    m_shadow->reset(split.result(), m_shadow->newline());
    ReleaseFreedHeapSoon(); // a long text: it came in pieces
  }
  // Older transfers can no longer arrive.
  for (auto it = m_sentTexts.begin(); it != m_sentTexts.end();)
    it = it.key() <= transfer ? m_sentTexts.erase(it) : std::next(it);
}

// The page knows paths with forward slashes only.
QString CCodeEditor::pathForPage(const QString &path)
{
  QString slashed = path;
  return slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void CCodeEditor::SetFilePath(const QString &path)
{
  m_sourcePath = path;
  if (!isPageStarted())
    return; // the load sequence tells the page
  Call(PageFunction::SetFilePath, {pathForPage(path)});
}

void CCodeEditor::Reload()
{
  ReloadFile(std::nullopt, true);
}

void CCodeEditor::ReloadFile(const std::optional<SourceEncoding> &as, bool keepHistory,
                             std::function<void(bool read)> done)
{
  const int reload = ++m_reloads;
  const auto read = [as, path = m_sourcePath] { return as ? ReadSourceFileAs(path, *as) : ReadSourceFile(path); };
  runOnWorker(this, read, [this, reload, keepHistory, done](const std::optional<DecodedSource> &file) {
    if (reload != m_reloads)
      return;
    if (file) {
      setEncoding(file->encoding, file->exact);
      setLineEnd(file->lineEnds.main(), file->lineEnds);
      SetText(file->text);
      if (!keepHistory)
        ResetUndo();
      MarkClean(-1); // the text is the file's again
    }
    if (done)
      done(file.has_value());
  });
}

void CCodeEditor::setEncoding(const SourceEncoding &encoding, bool exact)
{
  if (encoding == m_encoding && exact == m_decodeExact)
    return;
  m_encoding = encoding;
  m_decodeExact = exact;
  emit encodingChanged();
}

void CCodeEditor::setLineEnd(LineEnd lineEnd, LineEndCount read)
{
  const LineEndCount mixed = read.mixed() ? read : LineEndCount();
  if (lineEnd == m_lineEnd && mixed.mixed() == m_mixedLineEnds.mixed())
    return;
  m_lineEnd = lineEnd;
  m_mixedLineEnds = mixed;
  emit encodingChanged();
}

void CCodeEditor::takeLineEnd(const QString &name)
{
  for (LineEnd end : {LineEnd::Lf, LineEnd::CrLf, LineEnd::Cr}) {
    if (name == LineEndName(end))
      setLineEnd(end);
  }
}

void CCodeEditor::ChangeLineEnd(LineEnd lineEnd)
{
  if (lineEnd == m_lineEnd && !lineEndsMixed())
    return;
  const LineEnd from = m_lineEnd;
  setLineEnd(lineEnd);
  Call(PageFunction::ChangeLineEnd, {LineEndName(from), LineEndName(lineEnd)});
}

QString CCodeEditor::GetCaretText() const
{
  return QStringLiteral("Ln: %1  Col:%2").arg(m_state.row + 1).arg(m_state.column + 1);
}

QString CCodeEditor::GetLineCountText() const
{
  if (m_state.lineCount == 0)
    return QString();
  return QStringLiteral("%1 lines in this document.").arg(m_state.lineCount);
}

QString CCodeEditor::GetLongLineText() const
{
  if (m_state.longLines <= 0)
    return QString();
  const QString limit = QLocale(QLocale::English).toString(m_state.longLineLimit);
  if (m_state.longLines == 1)
    return QStringLiteral("Line %1 is over %2 characters long: shown wrapped, without colours or folding.")
      .arg(m_state.firstLongLine + 1)
      .arg(limit);
  return QStringLiteral("%1 lines are over %2 characters long: shown wrapped, without colours or folding.")
    .arg(m_state.longLines)
    .arg(limit);
}

QString CCodeEditor::shadowText() const
{
  return m_shadow->text();
}

CCodeEditor::ShadowSnapshot CCodeEditor::shadowSnapshot() const
{
  return {m_shadow->content(), m_shadow->newline()};
}

void CCodeEditor::onPageEvents(const QVariantList &deltas, const QVariantList &state)
{
  m_calls->pageHeard();
  if (!deltas.isEmpty()) {
    // A whole text this host sent ([4, transfer]) comes back as its number:
    // the copy takes the lines split from it, in order with the rest.
    QVariantList run;
    for (const QVariant &delta : deltas) {
      const QVariantList fields = delta.toList();
      const int kind = fields.size() == 2 ? fields.at(0).toInt() : -1;
      if (kind == 5) {
        // Undo or redo took the document's line ends to another style.
        takeLineEnd(fields.at(1).toString());
        continue;
      }
      if (kind != 4) {
        run.append(delta);
        continue;
      }
      m_shadow->applyBatch(run);
      run.clear();
      takeSentText(fields.at(1).toInt());
    }
    m_shadow->applyBatch(run);
    emit textChanged();
  }
  if (state.size() < 7)
    return;
  EditorState next;
  next.canUndo = state.at(0).toBool();
  next.canRedo = state.at(1).toBool();
  next.hasSelection = state.at(2).toBool();
  next.row = state.at(3).toInt();
  next.column = state.at(4).toInt();
  next.lineCount = state.at(5).toInt();
  next.clean = state.at(6).toBool();
  if (state.size() >= 10) {
    next.longLines = state.at(7).toInt();
    next.firstLongLine = state.at(8).toInt();
    next.longLineLimit = state.at(9).toInt();
  }
  if (next == m_state)
    return;
  m_state = next;
  emit stateChanged();
}
