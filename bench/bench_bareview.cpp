// A bare web view in a window titled "Bare web view", showing an empty page
// (or the URL given), started with the same engine switches and drawing as
// the program.
// The floor under the editor's figures: measure it like the program, e.g.
//   ../shared/tools/measure-app "Bare web view" -- build/bench/bench_bareview
#include "app/zarnikeditapp.h"
#include "core/engineflags.h"

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char **argv)
{
  PrepareWebEngineFlags();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  CZarnikEditApp::useSoftwareSceneWithoutGpu();
  QWebEngineView view;
  view.setWindowTitle(QStringLiteral("Bare web view"));
  view.resize(1200, 800);
  const QStringList args = QCoreApplication::arguments();
  view.setUrl(args.size() > 1 ? QUrl::fromUserInput(args.at(1)) : QUrl(QStringLiteral("about:blank")));
  view.show();
  return app.exec();
}
