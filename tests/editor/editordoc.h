#pragma once
// Shared by the editor tests: a document with its view, shown, as the
// template makes them; a wait for steps that tell their end (a save, the
// close question); and the program's own page calls, waited for.

#include "common/testenv.h"

#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"

#include <QFile>

#include <functional>
#include <memory>
#include <optional>

namespace EditorTest {

constexpr int kLoadTimeout = 30000;

inline QByteArray readFile(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Starts a step that tells its end and waits for it; false when it failed
// or did not end.
inline bool finished(const std::function<void(std::function<void(bool)>)> &start)
{
  std::optional<bool> result;
  start([&result](bool ok) { result = ok; });
  ZarnikTest::waitFor([&result] { return result.has_value(); }, 60000);
  return result.value_or(false);
}

// The page's answer to `name`(args) through the editor's call queue;
// std::nullopt when the call failed.
inline std::optional<QVariant> call(CCodeEditor *editor, const QString &name, const QVariantList &args = {},
                                    CCodeEditor::CallKind kind = CCodeEditor::CallKind::Query)
{
  std::optional<CCodeEditor::CallResult> result;
  editor->PostCall(name, args, kind, nullptr, [&result](const CCodeEditor::CallResult &r) { result = r; });
  ZarnikTest::waitFor([&result] { return result.has_value(); }, 120000);
  if (!result || !result->ok())
    return std::nullopt;
  return result->value;
}

// `script` evaluated through the editor's call queue.
inline std::optional<QVariant> run(CCodeEditor *editor, const QString &script,
                                   CCodeEditor::CallKind kind = CCodeEditor::CallKind::Query)
{
  return call(editor, QStringLiteral("eval"), {script}, kind);
}

// The text as a job takes it (CCodeEditor::requestText).
inline std::optional<QString> jobText(CCodeEditor *editor)
{
  std::optional<std::optional<QString>> result;
  editor->requestText(nullptr, [&result](const std::optional<CCodeEditor::TextSnapshot> &text, CEditorCallChannel::Failure) {
    result = text ? std::optional<QString>(text->text()) : std::nullopt;
  });
  ZarnikTest::waitFor([&result] { return result.has_value(); }, 120000);
  return result.value_or(std::nullopt);
}

// What every Doc's document is handed, as the application hands its own
// documentServices(): tests answer the prompts here.
inline CZarnikEditDoc::Services &testServices()
{
  static CZarnikEditDoc::Services services;
  return services;
}

struct Doc
{
  std::unique_ptr<CZarnikEditDoc> doc;
  std::unique_ptr<CZarnikEditView> view;
  bool opened = false;

  explicit Doc(const QString &path, const QString &untitled = QStringLiteral("Source1"))
    : doc(new CZarnikEditDoc(&testServices())), view(new CZarnikEditView(doc.get()))
  {
    view->resize(800, 600);
    if (path.isEmpty())
      doc->setTitle(untitled);
    else
      opened = doc->OnOpenDocument(path);
    view->show();
  }
  ~Doc()
  {
    view.reset(); // the frame closes the view before the template drops the document
    doc.reset();
  }
  CCodeEditor *editor() const { return view->GetEditor(); }
  bool waitLoaded()
  {
    return ZarnikTest::waitFor([this] { return editor()->isLoaded(); }, kLoadTimeout);
  }
  // The page's text, straight from the page.
  QString text() const { return ZarnikTest::pageText(editor()); }
  bool save() { return finished([this](auto done) { doc->DoFileSave(done); }); }
};

} // namespace EditorTest
