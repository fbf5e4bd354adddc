#pragma once
// The text tools' commands of the active editor view: Go to Line (32970),
// Multi Line Text Insertion (32967), the colour picker (32912) with the
// "Color Ready" menu's Insert As (33323..33327) and Copy As (32999,
// 33300..33303), and Edit Box (32914, enabled, does nothing). Each needs an
// active editor view and is disabled without one (Edit Box excepted).
//
// Insert As writes the picked colour at the caret and leaves the clipboard
// alone; Copy As puts it on the clipboard and leaves the document alone.
// User-interface thread only.

#include "core/colorformats.h"

#include <QColor>

#include <functional>
#include <optional>

class CommandRegistry;
class CZarnikEditView;

namespace TextToolsCommands {

// Registers the commands above, acting on the view `activeView` gives (call
// once at start-up; the same function serves the program and the tests).
void install(CommandRegistry &registry, std::function<CZarnikEditView *()> activeView);

// The notation of a Copy As or Insert As command, or nothing for other ids.
std::optional<ColorFormat> formatForCommand(int commandId);

// The colour the palette button last picked (RGB(0, 0, 255) at start).
ColorRef pickedColor();

// Width of the "Color Ready" menu's logo strip, in pixels.
constexpr int ColorReadyLogoWidth = 30;

} // namespace TextToolsCommands
