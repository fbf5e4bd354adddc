#pragma once
// The application's modal message box: the text with OK and Cancel.
// Every message the program shows goes through ShowAppMessage, or through
// the error box (ShowLastError) when it is the system's text for a failed
// call.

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

// The error box: when `errorCode` (an errno value) is not 0, shows the
// system's text for it, in the user's language, under `caption` in the same
// skinned box over the main window, and returns 1 (OK) or 2 (Cancel). With
// 0 it shows nothing and returns 0.
int ShowSystemError(const QString &caption, int errorCode);

// ShowSystemError for the calling thread's errno: the code of the last
// system call that failed. Call it right after that call, before anything
// else that may change errno.
int ShowLastError(const QString &caption);

// Test seam: while a responder is set, the error box shows nothing and
// returns what the responder answers for its caption and text. Without one,
// a responder set with SetAppMessageResponder answers for the text.
void SetErrorBoxResponder(std::function<int(const QString &caption, const QString &text)> responder);
