#include "platform/qt/file_dialog.h"

#include <algorithm>
#include <cstring>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>

#include "platform/qt/dialog.h"
#include "platform/qt/utf8_text.h"

namespace tavrik {
namespace {

std::string Or(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// The folder to start in: the folder itself, or the folder of a file path.
QString StartFolder(const std::string& initial) {
  if (initial.empty()) return {};
  const QFileInfo info(FileNameToText(initial));
  if (info.isDir()) return info.absoluteFilePath();
  const QFileInfo folder(info.absolutePath());
  return folder.isDir() ? folder.absoluteFilePath() : QString();
}

// While the completion list under the name box is open, Return goes to the
// list, which only closes itself: with a whole path typed, the user would
// have to press Return twice. Unless an entry of the list was picked with
// the arrow keys, the first Return confirms the dialog.
class FirstReturnConfirms : public QObject {
 public:
  FirstReturnConfirms(QFileDialog* dialog, QAbstractItemView* popup)
      : QObject(dialog), m_dialog(dialog), m_popup(popup) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (m_popup->selectionModel() != nullptr && m_popup->selectionModel()->hasSelection())
      return false;
    m_popup->hide();
    static_cast<QDialog*>(m_dialog)->accept();
    return true;
  }

 private:
  QFileDialog* m_dialog;
  QAbstractItemView* m_popup;
};

// A size at which the names, sizes and dates all show: most of the
// screen's width up to a comfortable limit.
void GiveUsefulSize(QFileDialog& dialog) {
  const QScreen* screen =
      dialog.screen() != nullptr ? dialog.screen() : QApplication::primaryScreen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int width = std::clamp(room.width() * 3 / 4, std::min(640, room.width()), 960);
  const int height = std::clamp(room.height() * 3 / 4, std::min(420, room.height()), 600);
  dialog.resize(width, height);
  dialog.setViewMode(QFileDialog::Detail);
  if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = view->header();
    const int nameWidth = width / 2;
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(std::max(header->minimumSectionSize(), 60));
    header->resizeSection(0, nameWidth);
    for (int column = 1; column < header->count() - 1; ++column)
      header->resizeSection(column, std::max(header->sectionSizeHint(column), width / 8));
  }
}

}  // namespace

CFileDialog::CFileDialog(bool openFileDialog, const char* defaultExtension, const char* fileName,
                         unsigned flags, const char* filter, CWnd* parent)
    : m_open(openFileDialog),
      m_defaultExtension(Or(defaultExtension)),
      m_fileName(Or(fileName)),
      m_filter(Or(filter)),
      m_parent(parent) {
  m_ofn.Flags = flags;
}

CFileDialog::~CFileDialog() = default;

std::vector<std::string> CFileDialog::QtNameFilters(const std::string& filter) {
  std::vector<std::string> result;
  const QStringList parts = QString::fromUtf8(filter).split('|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i].trimmed();
    if (text.isEmpty()) break;  // "||" ends the list
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      const QString pattern = p.trimmed();
      // "*.*" means every file there; Qt's "*.*" wants a dot in the name.
      if (!pattern.isEmpty()) patterns << (pattern == QLatin1String("*.*") ? "*" : pattern);
    }
    // Qt reads the patterns from the last parentheses of the text: replace
    // those the text shows with the patterns themselves.
    text.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
    result.push_back((text + " (" + patterns.join(' ') + ")").toStdString());
  }
  return result;
}

int CFileDialog::DoModal() {
  m_paths.clear();
  QWidget* owner = m_parent != nullptr ? m_parent->widget() : QApplication::activeModalWidget();
  if (owner == nullptr) owner = QApplication::activeWindow();
  QFileDialog dialog(owner, QString::fromUtf8(Or(m_ofn.lpstrTitle)));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (m_open) {
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0)
      dialog.setFileMode(QFileDialog::ExistingFiles);
    else if ((m_ofn.Flags & OFN_FILEMUSTEXIST) != 0)
      dialog.setFileMode(QFileDialog::ExistingFile);
    else
      dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (m_ofn.Flags & OFN_OVERWRITEPROMPT) == 0);
  }
  if (!m_defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromUtf8(m_defaultExtension));

  std::vector<std::string> filters = QtNameFilters(m_filter);
  if (!filters.empty()) {
    QStringList qtFilters;
    for (const std::string& f : filters) qtFilters << QString::fromStdString(f);
    dialog.setNameFilters(qtFilters);
    dialog.selectNameFilter(qtFilters.front());
  }

  const QString folder = StartFolder(Or(m_ofn.lpstrInitialDir));
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  std::string initialName = m_fileName;
  if (m_ofn.lpstrFile != nullptr && m_ofn.nMaxFile > 0)
    initialName.assign(m_ofn.lpstrFile, strnlen(m_ofn.lpstrFile, m_ofn.nMaxFile));
  if (!initialName.empty()) dialog.selectFile(FileNameToText(initialName));

  GiveUsefulSize(dialog);
  if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    if (QCompleter* completer = edit->completer(); completer != nullptr && completer->popup())
      completer->popup()->installEventFilter(new FirstReturnConfirms(&dialog, completer->popup()));
  }

  if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
  // The same scheme as the window's file name box, so a name comes back
  // as the bytes it was shown from.
  for (const QString& path : dialog.selectedFiles())
    m_paths.push_back(TextToFileName(QDir::toNativeSeparators(path)));
  if (m_paths.empty()) return IDCANCEL;
  // Hand the answer back in the caller's buffer too, when it fits.
  if (m_ofn.lpstrFile != nullptr && m_ofn.nMaxFile > 0) {
    const std::string& first = m_paths.front();
    if (first.size() < m_ofn.nMaxFile) {
      std::memcpy(m_ofn.lpstrFile, first.c_str(), first.size() + 1);
    } else {
      m_ofn.lpstrFile[0] = '\0';
    }
  }
  return IDOK;
}

std::string CFileDialog::GetPathName() const {
  return m_paths.empty() ? std::string() : m_paths[0];
}

POSITION CFileDialog::GetStartPosition() const {
  return m_paths.empty() ? nullptr : static_cast<POSITION>(&m_paths[0]);
}

std::string CFileDialog::GetNextPathName(POSITION& position) const {
  if (position == nullptr || m_paths.empty()) return {};
  const auto* at = static_cast<const std::string*>(position);
  const std::size_t index = static_cast<std::size_t>(at - m_paths.data());
  if (index >= m_paths.size()) {
    position = nullptr;
    return {};
  }
  position = index + 1 < m_paths.size() ? static_cast<POSITION>(&m_paths[index + 1]) : nullptr;
  return m_paths[index];
}

}  // namespace tavrik
