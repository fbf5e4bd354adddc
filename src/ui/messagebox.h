#pragma once
// The application's modal message box: the text with OK and Cancel.
// Every message the program shows goes through ShowAppMessage.

#include <QString>
#include <functional>

class QWidget;

enum AppMessageResult : int { AppMessageOk = 1, AppMessageCancel = 2 };

// Shows the message modally over `parent` (the main window when null) and
// returns 1 for OK or Enter, 2 for Cancel, Escape or the close button.
int ShowAppMessage(const QString &text, QWidget *parent = nullptr);

// Test seam: while a responder is set, ShowAppMessage shows nothing and
// returns what the responder answers for the text. Pass {} to clear it.
void SetAppMessageResponder(std::function<int(const QString &)> responder);
