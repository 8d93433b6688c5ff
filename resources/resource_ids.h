// Resource numbers of the program: dialog templates, strings, artwork and the
// controls of the two dialogs.
#pragma once

namespace tavrik {

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_MAIN_DIALOG = 102;

// Strings.
inline constexpr int IDS_ABOUTBOX = 101;

// Artwork.
inline constexpr int IDR_MAINFRAME = 128;  // program icon
inline constexpr int IDB_ABOUT = 134;      // About box picture
inline constexpr int IDC_HAND = 137;       // pointing-hand cursor

// Controls without an id (labels, group boxes, pictures).
inline constexpr int IDC_STATIC = -1;  // the layer's kNoControlId

// Main window controls.
inline constexpr int IDC_KIND = 1000;
inline constexpr int IDC_PREVIEW = 1001;
inline constexpr int IDC_SAVE = 1002;
inline constexpr int IDC_TAGGED = 1004;
inline constexpr int IDC_KEEP_BACKUP = 1005;
inline constexpr int IDC_FILE_NAME = 1006;
inline constexpr int IDC_OPEN = 1007;
inline constexpr int IDC_SAVE_AS = 1008;
inline constexpr int IDC_CHOOSE = 1009;
inline constexpr int IDC_CONVERT = 1010;
inline constexpr int IDC_ONE_STEP = 1011;
inline constexpr int IDC_STATUS = 1012;            // status line under the preview
inline constexpr int IDC_PREVIEW_ENCODING = 1013;  // the preview frame's encoding
inline constexpr int IDC_ACCURATE = 1014;          // accurate transliteration
inline constexpr int IDC_OFFER = 1015;             // picks the conversion offered

// About box controls.
inline constexpr int IDC_LINK = 1016;

}  // namespace tavrik
