// frmDesigner: the mock-up of a display window. Its elements are the runtime's own controls,
// but a surface above them takes every mouse and key event, so they never react.
#pragma once

#include "dialog_model.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QMenu;
class QRubberBand;

namespace velmo {

class Beeper;
class Desktop;
class DesignSurface;
class DisplayPreview;
class Host;
class PropertyWindow;

struct DesignerSetup {
    double grid = 0.5;            // millimetres; 0 or below: no snapping
    double twipsPerPixel = 15.0;  // of the screen the dialog will show on
    bool existing = false;        // the lines came from the script and replace it
    Host *host = nullptr;
    Beeper *beeper = nullptr;
    Desktop *desktop = nullptr;
    QString scriptFile;
    QString programDir;
    QString settingsFile;         // the property window's place ("Props"); empty: not kept
    // F_SelColor; tests answer it themselves.
    std::function<QString(QWidget *parent, const QString &given)> chooseColour;
};

class DialogDesigner : public QWidget {
    Q_OBJECT
public:
    DialogDesigner(const QVector<ScriptLine> &lines, const DesignerSetup &setup, QWidget *parent = nullptr);
    ~DialogDesigner() override;

    const DialogBlock &block() const { return m_block; }
    // GetCLines: the mock-up as lines.
    QVector<ScriptLine> lines() const;
    bool modified() const { return m_modified; }
    bool moved() const;
    // Shown and placed: from now on a move or resize of the mock-up is the user's.
    bool placed() const { return m_ready; }
    PropertyWindow *props() const { return m_props; }
    QWidget *clientArea() const { return m_client; }
    QWidget *surface() const;
    QWidget *control(int index) const;
    QList<int> selection() const { return m_selection; }
    // The element the property window shows; -1 for the window.
    int current() const { return m_selection.isEmpty() ? -1 : m_selection.last(); }
    int tool() const { return m_tool; }
    void setTool(int tool);
    QMenu *elementMenu() const { return m_elementMenu; }
    QMenu *dialogMenu() const { return m_dialogMenu; }
    DisplayPreview *preview() const { return m_preview.get(); }
    bool hasClip() const { return !m_clip.isEmpty(); }
    QRect gripRect(int grip) const;

    void selectWindow();
    void selectElement(int index, bool add = false);
    void toFront();
    void toBack();
    void copySelection();
    void cutSelection();
    void paste();
    void deleteSelection();
    // "Setzen"
    void applyProps();
    void chooseMore(int row);
    void showPreview();
    void toClipboard();
    void finish() { close(); }

    int px(double mm) const;
    double mm(int px) const;

signals:
    // Closing with "Ja": the lines to put into the script.
    void accepted(const QVector<ScriptLine> &lines);
    void linesToClipboard(const QVector<ScriptLine> &lines);
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class DesignSurface;
    void placeWindow();
    void displayForm();
    void showProps();
    void markModified() { m_modified = true; }
    QRectF elementMm(int index) const;
    QRectF windowMm() const;
    void writeGeometry(int index);
    void addElement(int kind, const QRect &rectPx);
    int elementAt(QPoint p) const;
    int gripAt(QPoint p) const;
    void moveSelectionBy(int dxPx, int dyPx);
    void resizeCurrentBy(int dwPx, int dhPx);
    int keyStepPx() const;
    int snapPx(int pixels) const;
    void beep();
    void buildMenus();

    // Mouse and keys on the surface.
    void pressed(QMouseEvent *event);
    void movedTo(QMouseEvent *event);
    void released(QMouseEvent *event);
    void doubleClicked(QMouseEvent *event);
    bool key(QKeyEvent *event);

    DesignerSetup m_setup;
    DialogBlock m_block;
    QVector<QWidget *> m_controls;
    QWidget *m_client = nullptr;
    DesignSurface *m_surface = nullptr;
    QPointer<PropertyWindow> m_props;
    QMenu *m_elementMenu = nullptr;
    QMenu *m_dialogMenu = nullptr;
    QRubberBand *m_band = nullptr;
    std::unique_ptr<DisplayPreview> m_preview;

    QList<int> m_selection;
    QVector<DesignElement> m_clip;
    QVector<QRectF> m_clipRects;
    int m_tool = 0;
    bool m_modified = false;
    bool m_geometryChanged = false;  // the window moved or was resized: its line gets the new place
    bool m_ready = false;            // shown and placed: resizing now is the user's
    QPoint m_loadPos;
    bool m_closing = false;

    enum class Drag { None, Band, Select, Move, Grip };
    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    QPoint m_grabOffset;
    int m_grip = -1;
    QRect m_gripStart;
    QVector<QRect> m_dragStart;
};

} // namespace velmo
