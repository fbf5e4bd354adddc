#pragma once
// Template 130: source documents (CZarnikEditDoc with a CZarnikEditView),
// named "Source1", "Source2", ...; a file that cannot be opened is reported
// with "Failed to open document." and its path. Each new editor is attached
// to find all.

class CMultiDocTemplateEx;

CMultiDocTemplateEx *CreateSourceDocTemplate();
// Its document string.
extern const char *const SourceDocString;
