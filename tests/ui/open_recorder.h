// Records what a link label asks the desktop to open, and puts the previous
// opener back when it goes.
#pragma once

#include <string>
#include <vector>

#include "ui/link_label.h"

namespace tavrik::test {

class OpenRecorder {
 public:
  OpenRecorder() {
    m_previous = CLinkLabel::SetOpener([this](const std::string& a) {
      opened.push_back(a);
      return takes;
    });
  }
  ~OpenRecorder() { CLinkLabel::SetOpener(m_previous); }
  std::vector<std::string> opened;
  bool takes = true;  // false: as if no program could open addresses

 private:
  CLinkLabel::Opener m_previous;
};

}  // namespace tavrik::test
