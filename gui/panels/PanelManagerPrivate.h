#pragma once
// Widgets of the panel manager that only the manager uses: the 3-pixel splitter between columns
// and the maximise pane.

#include <QWidget>

class TPanelManager;

class TPanelSplitter : public QWidget {
    Q_OBJECT
public:
    TPanelSplitter(TPanelManager* Manager, int Index);
    int Index() const { return FIndex; }

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    TPanelManager* FManager;
    int FIndex;
    int FStartX = 0;
    int FStartWidth = 0;
    bool FDown = false;
};

// The pane a maximised panel is spread on, below the tab rows of all columns; its top two pixels
// are the line that joins it to its tab.
class TMaxPane : public QWidget {
    Q_OBJECT
public:
    explicit TMaxPane(TPanelManager* Manager);
    QWidget* Content() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    TPanelManager* FManager;
};
