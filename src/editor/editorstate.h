#pragma once
// EditorState: what the editor page last told its host about itself. The
// page sends it with every change batch and whenever the caret, the
// selection or the undo history changes, so reading it never asks the page.

struct EditorState
{
  bool canUndo = false;
  bool canRedo = false;
  bool hasSelection = false;
  int row = 0;    // caret, 0-based
  int column = 0; // caret, 0-based, in UTF-16 units
  int lineCount = 0;
  // The text is at the undo position of the save mark: what was last
  // loaded, reloaded or saved, as far as the undo history can tell.
  bool clean = true;
  // Lines longer than longLineLimit UTF-16 units, which the page shows
  // wrapped and uncoloured; the first of them, 0-based (-1 for none).
  int longLines = 0;
  int firstLongLine = -1;
  int longLineLimit = 0;

  bool operator==(const EditorState &o) const
  {
    return canUndo == o.canUndo && canRedo == o.canRedo && hasSelection == o.hasSelection && row == o.row
           && column == o.column && lineCount == o.lineCount && clean == o.clean && longLines == o.longLines
           && firstLongLine == o.firstLongLine && longLineLimit == o.longLineLimit;
  }
  bool operator!=(const EditorState &o) const { return !(*this == o); }
};
