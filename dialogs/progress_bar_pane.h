// The percentage bar of the copy progress window, painted over the whole of
// frame 172 and kept as state, so that every repaint draws it again: a pure
// blue rectangle with a one-pixel black outline, inside the frame's client
// rectangle moved in by one pixel at the left, top and bottom.
#pragma once

#include <QRect>
#include <QWidget>

namespace dialogs {

class CProgressBarPane : public QWidget {
    Q_OBJECT
  public:
    // Covers frame (its child) and follows its size.
    explicit CProgressBarPane(QWidget* frame);

    // Keeps percent and marks the pane for the next paint.
    void SetPercent(float percent);
    // Returns the percentage the bar shows.
    float Percent() const { return m_fPercent; }
    // Returns the bar's rectangle in the pane, outline included; empty when there is no bar.
    QRect BarRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    float m_fPercent = 0.0f;
};

}  // namespace dialogs
