// The common file dialog: Qt's own (non-native) file dialog, so that it looks
// the same everywhere and tests can answer it.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/wnd.h"

class QFileDialog;

namespace tavrik {

inline constexpr unsigned OFN_READONLY = 0x00000001;
inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr unsigned OFN_HIDEREADONLY = 0x00000004;
inline constexpr unsigned OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr unsigned OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr unsigned OFN_EXPLORER = 0x00080000;
inline constexpr unsigned OFN_ENABLESIZING = 0x00800000;

inline constexpr unsigned kMaxPath = 260;

// The fields a caller may set before DoModal. Titles are UTF-8; paths are
// file-name bytes. lpstrInitialDir may be a folder or a full file path (its
// folder is used). lpstrFile, when set, holds the initial file name
// (NUL-terminated, at most nMaxFile bytes).
struct OpenFileName {
  const char* lpstrTitle = nullptr;
  const char* lpstrInitialDir = nullptr;
  char* lpstrFile = nullptr;
  unsigned nMaxFile = 0;
  unsigned Flags = 0;
};

// Walk position over the chosen paths; null ends the walk.
using POSITION = const void*;

class CFileDialog {
 public:
  // filter: "Text|pattern|Text|pattern||", patterns separated by ";".
  explicit CFileDialog(bool openFileDialog, const char* defaultExtension = nullptr,
                       const char* fileName = nullptr,
                       unsigned flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       const char* filter = nullptr, CWnd* parent = nullptr);
  ~CFileDialog();
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK when the user confirmed a file, else IDCANCEL.
  int DoModal();

  // Full path of the (first) chosen file, as file-name bytes.
  std::string GetPathName() const;
  POSITION GetStartPosition() const;
  std::string GetNextPathName(POSITION& position) const;

  OpenFileName m_ofn;

  // Translates a filter text into Qt name filters ("Text (*.a *.b)").
  static std::vector<std::string> QtNameFilters(const std::string& filter);

 private:
  bool m_open;
  std::string m_defaultExtension;
  std::string m_fileName;
  std::string m_filter;
  CWnd* m_parent;
  std::vector<std::string> m_paths;
};

}  // namespace tavrik
