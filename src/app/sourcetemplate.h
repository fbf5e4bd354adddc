#pragma once
// Template 130: source documents (CZarnikEditDoc with a CZarnikEditView),
// named "Source1", "Source2", ...; a file that cannot be opened is reported
// with "Failed to open document." and its path. Each new editor is attached
// to find all.

#include "editor/zarnikeditdoc.h"

class CMultiDocTemplateEx;

// Each document is handed `services`, which must outlive the template's documents.
CMultiDocTemplateEx *CreateSourceDocTemplate(const CZarnikEditDoc::Services *services);
// Its document string.
extern const char *const SourceDocString;
