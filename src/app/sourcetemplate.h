#pragma once
// Template 130: source documents (CZarnikEditDoc with a CZarnikEditView),
// named "Source1", "Source2", ...; a file that cannot be opened is reported
// with "Failed to open document." and its path.

#include "editor/zarnikeditdoc.h"

#include <functional>

class CMultiDocTemplateEx;
class CZarnikEditView;

// Each document is handed `services`, which must outlive the template's
// documents; `viewMade` is told of each view as soon as it exists.
CMultiDocTemplateEx *CreateSourceDocTemplate(const CZarnikEditDoc::Services *services,
                                             std::function<void(CZarnikEditView *view)> viewMade);
// Its document string.
extern const char *const SourceDocString;
