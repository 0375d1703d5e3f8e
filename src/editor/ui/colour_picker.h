// F_SelColor: one of the 16 palette colours, chosen from a column of bars.
#pragma once

#include <QDialog>
#include <QWidget>

class QPushButton;

namespace velmo {

// The column of 16 bars; colour i in row i, a frame around the chosen one.
class ColourBars : public QWidget {
    Q_OBJECT
public:
    explicit ColourBars(QWidget *parent = nullptr);
    int index() const { return m_index; }
    void setIndex(int index);
    QSize sizeHint() const override;

signals:
    void chosen(); // double-click

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int rowAt(int y) const;
    int m_index = 0;
};

class ColourPicker : public QDialog {
    Q_OBJECT
public:
    explicit ColourPicker(const QString &given, QWidget *parent = nullptr);
    ColourBars *bars() const { return m_bars; }
    // The chosen index as text after "&OK", the given text otherwise.
    QString result() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_given;
    bool m_confirmed = false;
    ColourBars *m_bars;
};

// The start index of a given text: its number limited to 0..15, 0 when it is none.
int ColourStartIndex(const QString &given);
// Shows F_SelColor; the chosen index as text, or given unchanged on cancel.
QString ChooseColour(QWidget *parent, const QString &given);

} // namespace velmo
