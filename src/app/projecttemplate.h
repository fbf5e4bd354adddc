#pragma once
// Template 511: the project document (CProjectDoc with a CProjectView),
// titled "Project Settings". Its document string names no file type, so no
// path leads to it; New Project is the way in.

#include <QString>

#include <functional>

class CMultiDocTemplateEx;
class CommandRegistry;

// The views' context menus run through `commands`, which must outlive them;
// a file double-clicked in the project tree goes to `openFile`.
CMultiDocTemplateEx *CreateProjectDocTemplate(CommandRegistry *commands,
                                              std::function<void(const QString &path)> openFile);
// Its document string.
extern const char *const ProjectDocString;
