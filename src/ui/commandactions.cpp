#include "ui/commandactions.h"

#include <QAction>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace CommandActions {

namespace {

constexpr int GlyphSize = 26;

QIcon glyphIcon(const QString &glyph)
{
  QPixmap pixmap(GlyphSize, GlyphSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, 0, GlyphSize);
  gradient.setColorAt(0, QColor(0xFF, 0xDD, 0x7E));
  gradient.setColorAt(1, QColor(0xFF, 0xF2, 0xC3));
  painter.setBrush(gradient);
  painter.setPen(QColor(0, 0, 0));
  painter.drawRoundedRect(QRectF(1.5, 1.5, GlyphSize - 3, GlyphSize - 3), 4, 4);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(glyph.size() > 1 ? 10 : 13);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, GlyphSize, GlyphSize), Qt::AlignCenter, glyph);
  return QIcon(pixmap);
}

} // namespace

QList<QKeySequence> keysOf(const CommandTable::Entry &entry)
{
  QList<QKeySequence> keys;
  for (const QString &k : entry.keys)
    keys.append(QKeySequence::fromString(k, QKeySequence::PortableText));
  return keys;
}

QAction *makeAction(const CommandTable::Entry &entry, QObject *parent)
{
  auto *action = new QAction(entry.text, parent);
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
  if (!entry.glyph.isEmpty())
    return glyphIcon(entry.glyph);
  return QIcon();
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
      fillMenu(menu->addMenu(item.text), item.items, actionFor);
      break;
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
  for (qsizetype i = 0; i < levels.size(); ++i) {
    for (QAction *item : levels.at(i)->actions()) {
      if (item->menu())
        levels.append(item->menu());
    }
  }
  return levels;
}

} // namespace CommandActions
