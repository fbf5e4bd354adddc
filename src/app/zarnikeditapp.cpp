#include "app/zarnikeditapp.h"

#include "editor/codeeditor.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>

int CZarnikEditApp::run(int argc, char **argv)
{
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QMainWindow window;
  auto *editor = new CCodeEditor(&window);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() > 1) {
    const QString path = QFileInfo(args.at(1)).absoluteFilePath();
    editor->SetFilePath(path);
    window.setWindowTitle(QFileInfo(path).fileName());
  } else {
    editor->setDocumentTitle(QStringLiteral("Source1"));
    window.setWindowTitle(QStringLiteral("Source1"));
  }
  editor->setUniqueDocId(1);
  window.setCentralWidget(editor);
  window.resize(1000, 700);
  window.show();
  return app.exec();
}
