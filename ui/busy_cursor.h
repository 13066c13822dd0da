// The counted wait cursor of the application object, kept as one entry on
// Qt's override-cursor stack while the count is above zero. The hourglass
// reaches the screen at once, before the long call it announces.
#pragma once

namespace ui {

class BusyCursor {
  public:
    BusyCursor() = default;
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Counts up; the first On shows the hourglass.
    void On();
    // Counts down; at zero the arrow comes back. An Off without On does nothing.
    void Off();
    // Shows again what the count calls for (a modal window may have changed the cursor).
    void Restore();
    // Returns the count.
    int Count() const { return m_nCount; }

  private:
    int m_nCount = 0;
    bool m_bPushed = false;  // our entry is on the override stack
};

}  // namespace ui
