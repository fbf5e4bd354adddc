#pragma once
// The colours of the application's look, in one place: the dark theme of the
// main window (CVisualManagerEx, CZoomSlider) and the skinned dialogs
// (CZarnikDialog and its controls). Values are 0xAARRGGBB.

#include <QRgb>

namespace ThemeColor {

// Main window theme.
inline constexpr QRgb DarkFace = 0xFF2B2B2B;           // bars, menus, inactive tabs
inline constexpr QRgb ActivePaneCaption = 0xFF535353;  // caption of the focused dock pane
inline constexpr QRgb StatusBarPane = 0xFF3F3F3F;
inline constexpr QRgb TabArea = 0xFF828282;            // tab strip and tab frame
inline constexpr QRgb SliderChannel = 0xFF7F7F7F;
inline constexpr QRgb DisabledText = 0xFF969696;
inline constexpr QRgb GoldTop = 0xFFFFDD7E;            // gold gradient
inline constexpr QRgb GoldBottom = 0xFFFFF2C3;
inline constexpr QRgb HighlightTop = 0xFFDDCC66;       // highlight gradient
inline constexpr QRgb HighlightBottom = 0xFFFFE088;
inline constexpr QRgb TextOnDark = 0xFFFFFFFF;
inline constexpr QRgb TextOnGold = 0xFF000000;         // also borders and separators
inline constexpr QRgb SecondTabBrush = 0xFF00FFFF;
inline constexpr QRgb ActiveTabFace = 0xFFFFFFFF;
inline constexpr QRgb AutoHideButton = 0xFFFFE088;
inline constexpr QRgb ToolTipFace = 0xFF000000;
inline constexpr QRgb ToolTipText = 0xFFFFFFFF;

// Skinned dialogs.
inline constexpr QRgb DialogBackground = 0xFF2B2B2B;
inline constexpr QRgb DialogText = 0xFFFFFFFF;
inline constexpr QRgb DialogFrame = 0xFFFFC86A;
inline constexpr QRgb DialogCaptionText = 0xFF000000;
inline constexpr QRgb ButtonFace = 0xFFFFE088;
inline constexpr QRgb ButtonHoverText = 0xFFFF6400;
inline constexpr QRgb CloseButtonRed = 0xFFE74C3C;
inline constexpr QRgb CaptionButtonNormal = 0xFFFFFFFF;
inline constexpr QRgb CaptionButtonPressed = 0xFF808080;
inline constexpr QRgb CaptionButtonHotOrange = 0xFFFFA500;
inline constexpr QRgb CaptionButtonHotBlack = 0xFF000000;

} // namespace ThemeColor
