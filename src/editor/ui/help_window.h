// The help window: one page per command, generated from the catalogue, plus an index page.
// Topics are numbered 1000 + command code.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace velmo {

// The HTML page of a topic; topics other than 1001..1056 give the index of all commands.
QString HelpPage(int topic);

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    void showTopic(int topic);
    int topic() const { return m_topic; }
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
    int m_topic = 0;
};

} // namespace velmo
