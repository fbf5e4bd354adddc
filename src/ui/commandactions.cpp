#include "ui/commandactions.h"

#include "core/appfolder.h"
#include "ui/themecolors.h"

#include <QAction>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace CommandActions {

namespace {

// The bundled pictures are line drawings in "currentColor"; each state gets
// its own ink so that it reads on what the theme paints behind it: white on
// the dark bar, grey when disabled, black on the gold of a hot or pressed
// button and of a highlighted menu item.
struct Ink
{
  // Pairs an icon mode with the colour its drawing gets.
  QIcon::Mode mode;
  QRgb colour;
};
constexpr Ink Inks[] = {
  {QIcon::Normal, ThemeColor::TextOnDark},
  {QIcon::Disabled, ThemeColor::DisabledText},
  {QIcon::Active, ThemeColor::TextOnGold},
  {QIcon::Selected, ThemeColor::TextOnGold},
};
// Pixel sizes drawn from the vector picture in advance, so that a request for one of them needs no
// scaling.
constexpr int IconSizes[] = {16, 20, 24, 26, 32};

QIcon renderBundled(const QByteArray &svg)
{
  QIcon icon;
  for (const Ink &ink : Inks) {
    QByteArray tinted = svg;
    tinted.replace("currentColor", QColor(ink.colour).name().toLatin1());
    QSvgRenderer renderer(tinted);
    if (!renderer.isValid())
      return QIcon();
    for (int size : IconSizes) {
      QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      // A small margin keeps the drawing clear of the button's edge.
      const qreal margin = size * 0.08;
      renderer.render(&painter, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
      painter.end();
      // An image painted on keeps its paint engine (with the drawing's
      // outlines) as long as it lives: the icon keeps a copy without it.
      // Some forty pictures in twenty variants each held 7 MB that way.
      const QPixmap pixmap = QPixmap::fromImage(image.copy());
      icon.addPixmap(pixmap, ink.mode, QIcon::Off);
      icon.addPixmap(pixmap, ink.mode, QIcon::On);
    }
  }
  return icon;
}

} // namespace

QString bundledIconPath(const QString &name)
{
  if (name.isEmpty())
    return QString();
  return ApplicationFolder() + QStringLiteral("/icons/") + name + QStringLiteral(".svg");
}

QIcon bundledIcon(const QString &name)
{
  // The cache is shared by all callers and has no lock, which is why this belongs to the
  // user-interface thread.
  static QHash<QString, QIcon> cache;
  const auto it = cache.constFind(name);
  if (it != cache.constEnd())
    return *it;
  QIcon icon;
  QFile file(bundledIconPath(name));
  if (!name.isEmpty() && file.open(QIODevice::ReadOnly))
    icon = renderBundled(file.readAll());
  // Failures are stored too: a missing file is tried once, and adding it later has no effect until
  // the program restarts.
  cache.insert(name, icon);
  return icon;
}

QList<QKeySequence> keysOf(const CommandTable::Entry &entry)
{
  QList<QKeySequence> keys;
  // Portable text is read the same way whatever the user's language, so the table's keys need no
  // translation.
  for (const QString &k : entry.keys)
    keys.append(QKeySequence::fromString(k, QKeySequence::PortableText));
  return keys;
}

QAction *makeAction(const CommandTable::Entry &entry, QObject *parent)
{
  auto *action = new QAction(entry.text, parent);
  // The id travels with the action, so code that holds only the action can still tell its command.
  action->setData(entry.id);
  action->setCheckable(entry.checkable);
  const QList<QKeySequence> keys = keysOf(entry);
  if (!keys.isEmpty()) {
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  return action;
}

QIcon toolbarIcon(const CommandTable::Entry &entry)
{
  if (!entry.icon.isEmpty() && QIcon::hasThemeIcon(entry.icon))
    return QIcon::fromTheme(entry.icon);
  return bundledIcon(entry.bundledIcon);
}

void fillMenu(QMenu *menu, const QList<CommandTable::MenuItem> &items,
              const std::function<QAction *(int id)> &actionFor)
{
  using K = CommandTable::MenuItem::Kind;
  for (const CommandTable::MenuItem &item : items) {
    switch (item.kind) {
    case K::Separator:
      menu->addSeparator();
      break;
    case K::Command:
      if (QAction *action = actionFor(item.id))
        menu->addAction(action);
      break;
    case K::Submenu:
      // Submenus are filled by recursion with the same actionFor, so one callback serves all
      // depths.
      fillMenu(menu->addMenu(item.text), item.items, actionFor);
      break;
    // Placeholders never reach actionFor; the object name and the stored id let other code find
    // them later.
    case K::Placeholder: {
      QAction *placeholder = menu->addAction(item.text);
      placeholder->setData(item.id);
      placeholder->setEnabled(false);
      placeholder->setObjectName(QStringLiteral("Placeholder%1").arg(item.id));
      break;
    }
    }
  }
}

QList<QMenu *> menuLevels(QMenu *menu)
{
  QList<QMenu *> levels{menu};
  // The list grows while it is walked, so the loop uses an index and reads size() afresh each
  // time. Levels come out breadth first: a menu with submenus B and C, where B holds D, gives
  // menu, B, C, D.
  for (qsizetype i = 0; i < levels.size(); ++i) {
    for (QAction *item : levels.at(i)->actions()) {
      if (item->menu())
        levels.append(item->menu());
    }
  }
  return levels;
}

} // namespace CommandActions
