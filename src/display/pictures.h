// Pictures for windows and picture elements: the picture holder and the sources a script can
// name (files, the window's content, the clipboard, the screen, a picture element).
#pragma once

#include <QImage>
#include <QString>

namespace velmo {

class Interpreter;

// A loaded picture and its kind as scripts read it: 0 none, 1 bitmap, 2 metafile, 3 icon.
struct Picture {
    QImage image;
    int type = 0;
    bool isNull() const { return image.isNull(); }
};

// Loads the source into the view system's holder (emptied first); true when it holds a picture.
bool LoadPictureSource(Interpreter &ip, const QString &source);
// The holder LoadPictureSource fills.
Picture &TempPic(Interpreter &ip);

} // namespace velmo
