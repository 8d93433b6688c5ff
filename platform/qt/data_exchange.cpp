/*
 * Copies values between a dialog's controls and the variables bound to them. The value functions
 * find the control by id, cast its Qt widget to the class they expect and copy in the direction
 * m_bSaveAndValidate gives; a missing control or another widget class leaves both sides as they
 * were. DDX_Control instead ties a caller's CWnd to the widget.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "platform/qt/dialog.h"
#include "platform/qt/preview_pane.h"
#include "platform/qt/utf8_text.h"

namespace tavrik {
namespace {

QWidget* Control(CDataExchange* dx, int id) {
  CWnd* wnd = dx->m_pDlgWnd->GetDlgItem(id);
  return wnd != nullptr ? wnd->widget() : nullptr;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  QWidget* w = Control(dx, id);
  if (auto* pane = qobject_cast<CPreviewPane*>(w)) {
    if (dx->m_bSaveAndValidate) {
      value = pane->Bytes();
    } else {
      pane->SetBytes(value);
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    if (dx->m_bSaveAndValidate) {
      value = TextToFileName(edit->text());
    } else {
      edit->setText(FileNameToText(value));
    }
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  auto* box = qobject_cast<QCheckBox*>(Control(dx, id));
  if (box == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    value = box->isChecked() ? 1 : 0;
  } else {
    box->setChecked(value != 0);
  }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  auto* combo = qobject_cast<QComboBox*>(Control(dx, id));
  if (combo == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    index = combo->currentIndex();
  } else {
    // With three entries, 2 is selected, while 3 or -2 becomes -1.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // An attached control is left alone, so repeated transfers add it to m_attached only once.
  if (control.widget() != nullptr) return;
  CDialog* dialog = dx->m_pDlgWnd;
  auto it = dialog->m_items.find(id);
  if (it == dialog->m_items.end()) return;
  if (control.Attach(it->second->widget())) dialog->m_attached.push_back(&control);
}

}  // namespace tavrik
