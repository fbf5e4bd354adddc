#pragma once
// CAboutDlg: the about box (dialog 100, "About Zarnik"): the application
// icon, the name with "(64-bit)", the version, and a link to the vendor's
// web site. Shown modally by the About command; owned by the caller.
// User-interface thread only.

#include "ui/zarnikdialog.h"

#include <QIcon>

class QPushButton;

class CAboutDlg : public CZarnikDialog
{
  Q_OBJECT

public:
  static constexpr const char *WebsiteUrl = "https://torvane-labs.example/zarnik";

  explicit CAboutDlg(QWidget *parent = nullptr);

  QPushButton *linkButton() const { return m_link; }

private:
  QPushButton *m_link = nullptr;
};

// The application icon (resource 128), drawn once and shared.
QIcon ZarnikAppIcon();
