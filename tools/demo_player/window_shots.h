// The screenshots of a play: one PNG file per window met, numbered in the
// order the windows came, in one folder.
#pragma once

#include <string>

class QWidget;

namespace demo {

class CWindowShots {
  public:
    // Writes into folder, which must exist.
    explicit CWindowShots(std::string folder) : m_strFolder(std::move(folder)) {}

    // Returns the file name written with window as it looks now (NN-name.png), "" when
    // it could not be written.
    std::string Save(QWidget* window, const std::string& name);
    // Returns how many files were written.
    int Count() const { return m_nNext - 1; }

  private:
    std::string m_strFolder;
    int m_nNext = 1;
};

}  // namespace demo
