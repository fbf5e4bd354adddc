#pragma once
// Template 511: the project document (CProjectDoc with a CProjectView),
// titled "Project Settings". Its document string names no file type, so no
// path leads to it; New Project is the way in.

class CMultiDocTemplateEx;

CMultiDocTemplateEx *CreateProjectDocTemplate();
// Its document string.
extern const char *const ProjectDocString;
