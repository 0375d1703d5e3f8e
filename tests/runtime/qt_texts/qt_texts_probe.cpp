// Prints the texts of Qt's standard widgets as the programs show them, one a line; the runtime
// tests start it under several locales, since a process reads its locale once.
#include "runtime/environment.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    velmo::InstallQtTranslations(app);
    QStringList texts;

    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    for (const QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();

    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    for (const QLabel *l : files.findChildren<QLabel *>())
        texts << l->text();

    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    for (const QAbstractButton *b : buttons.buttons())
        texts << b->text();

    std::fputs(texts.join(u'\n').toUtf8().constData(), stdout);
    return 0;
}
