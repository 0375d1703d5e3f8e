// A recording host for the VBScript engine: message boxes and input come from and go to lists.
#pragma once

#include "languages/vbscript/vbscript.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace velmo::vbscript::test {

class RecordingCallbacks : public Callbacks {
public:
    QStringList shown;              // MsgBox prompts in order
    QList<int> buttons;             // MsgBox buttons in order
    QStringList titles;
    QList<int> answers;             // MsgBox answers to give; 1 (OK) when used up
    QStringList inputs;             // InputBox answers; Cancel when used up
    QHash<QString, QString> vars;   // host variables by lower-case name
    QStringList labels;             // Aufruf/GeheZu calls as "A:label" / "G:label"
    int eventsProcessed = 0;
    std::function<bool()> stop = [] { return false; };

    int msgBox(const QString &prompt, int b, const QString &title) override
    {
        shown << prompt;
        buttons << b;
        titles << title;
        return answers.isEmpty() ? 1 : answers.takeFirst();
    }
    bool inputBox(const QString &prompt, const QString &, const QString &def, QString &answer) override
    {
        shown << prompt;
        if (inputs.isEmpty())
            return false;
        answer = inputs.takeFirst();
        if (answer == QLatin1String("<default>"))
            answer = def;
        return true;
    }
    bool stopRequested() override { return stop(); }
    void processEvents() override { ++eventsProcessed; }
    bool getVariable(const QString &name, QString &value) override
    {
        auto it = vars.constFind(name.toLower());
        if (it == vars.cend())
            return false;
        value = *it;
        return true;
    }
    void setVariable(const QString &name, const QString &value) override { vars.insert(name.toLower(), value); }
    QString version() override { return QStringLiteral("1.2.0"); }
    bool callLabel(const QString &label, bool jump, QString &) override
    {
        labels << (jump ? QStringLiteral("G:") : QStringLiteral("A:")) + label;
        return label.compare(QLatin1String("Ende"), Qt::CaseInsensitive) == 0;
    }
};

} // namespace velmo::vbscript::test
