// F_View: one display window of a script, with its backing image, its elements and the
// handlers that turn what the user does into script events.
#pragma once

#include "elements.h"
#include "pictures.h"

#include <QImage>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QPainter;

namespace velmo {

class Interpreter;
class ViewSystem;

struct TextState;

class ViewWindow : public QWidget {
    Q_OBJECT
public:
    ViewWindow(ViewSystem &views, const QString &id);
    ~ViewWindow() override;

    const QString &viewId() const { return m_id; }
    ViewSystem &views() { return m_views; }
    Interpreter &interpreter();

    // Millimetres and pixels of this screen.
    int pxX(double mm) const;
    int pxY(double mm) const;
    double mmX(int px) const;
    double mmY(int px) const;
    // The client area: below the menu bar, holding the backing image and the elements.
    QWidget *clientArea() const { return m_client; }
    QSize clientSize() const;
    double clientWidthMm() const { return mmX(clientSize().width()); }
    double clientHeightMm() const { return mmY(clientSize().height()); }
    // The window's menu bar goes above the client area, which shrinks by its height.
    void setMenuBar(QMenuBar *bar);
    QMenuBar *menuBar() const { return m_menuBar; }
    // Font, colour and position of "Ausgabe" text in this window; made with the window's font.
    TextState &textState();
    void layoutClient();
    // Repaints the client area after the backing image changed.
    void refresh();

    // ---- background and output ----
    QImage &backing() { return m_backing; }
    quint32 backColour() const { return m_back; }
    quint32 foreColour() const { return m_fore; }
    void setBackColour(quint32 bgr);
    void setForeColour(quint32 bgr) { m_fore = bgr; }
    void setBackgroundPicture(const Picture &picture);
    const Picture &backgroundPicture() const { return m_picture; }
    // Background colour and picture only: text and drawings are gone.
    void clearOutput();
    void drawGradient(bool vertical);
    void tileBackground();
    // 0x00BBGGRR of the backing image at a client pixel; -1 outside.
    long colourAt(QPoint px) const;

    // ---- frame ----
    enum Style { MaximizeBox = 1, MinimizeBox = 2, SizingBorder = 4, NoTitle = 8 };
    void addStyle(Style style);
    bool hasStyle(Style style) const { return m_styles & style; }
    void setTopmost(bool on);
    // Sizes the client area; the size stays fixed for the user unless the frame can be sized.
    void setClientGeometry(const QRect &rect);
    void setOuterGeometry(const QRect &outer);
    QRect outerGeometry() const;

    // Shows the window modally and returns when it is hidden or gone.
    void showModal();
    // Closes the window without a close event (script or run end).
    void closeByScript();

    // ---- elements ----
    std::vector<std::unique_ptr<Element>> &elements(ElementKind kind) { return m_elements[int(kind)]; }
    int counter(ElementKind kind) const { return int(m_elements[int(kind)].size()) - 1; }
    // Connects a new element's widget to the event handlers.
    void adopt(Element &element);
    void rebuildTabOrder();
    Element *elementOf(QObject *widget);
    // Raises the element's click event as a click by the user would.
    void elementClicked(Element &element);
    void textChanged(Element &element);

signals:
    void hiddenOrClosed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fire(const QString &label, int policy);
    void fireElement(Element &element, const QString &suffix, bool setsId, int policy);
    void keyDown(QKeyEvent *event);
    void keyUp(QKeyEvent *event);
    bool elementKey(Element &element, QKeyEvent *event);
    bool elementDrag(Element &element, QEvent *event);
    void applyFlags();
    void applySizeLock();
    void resizeBacking(QSize size);

    friend class ClientArea;
    void paintClient(QPainter &painter);

    ViewSystem &m_views;
    QString m_id;
    QWidget *m_client = nullptr;
    QPointer<QMenuBar> m_menuBar;
    std::unique_ptr<TextState> m_text;
    QImage m_backing;
    quint32 m_back;
    quint32 m_fore;
    Picture m_picture;
    int m_styles = 0;
    bool m_topmost = false;
    bool m_scriptClose = false;
    bool m_closeHandled = false;

    bool MouseMoveChecked = false;
    bool MouseMoveLabelExists = false;
    bool KeyPending = false;
    bool InLostFocus = false;
    bool m_afterDoubleClick = false;
    bool m_pressedOnBackground = false;

    std::array<std::vector<std::unique_ptr<Element>>, kElementKinds> m_elements;
};

// Windows virtual-key code of a Qt key (what [Anzeige.TastenCode] reports); 0 when none fits.
int virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace velmo
