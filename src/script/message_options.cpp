// The "Meldung" options, shared by the command and the editor's line text.
#include "message_options.h"

namespace velmo {

MessageOptions ParseMessageOptions(const QString &options)
{
    MessageOptions o;
    for (qsizetype i = 0; i < options.size(); ++i) {
        // Letters count in either case, and a later letter overrides an earlier one: "FA" ends
        // with the warning icon and the title "Achtung!".
        const QChar c = options.at(i).toUpper();
        switch (c.unicode()) {
        case u'F': o.icon = Icon::Question; o.title = QStringLiteral("Frage"); break;
        case u'A': o.icon = Icon::Warning; o.title = QStringLiteral("Achtung!"); break;
        case u'I': o.icon = Icon::Information; o.title = QStringLiteral("Info"); break;
        case u'S': o.icon = Icon::Error; o.title = QStringLiteral("Stopp!"); break;
        case u'0': case u'1': case u'2': case u'3': case u'4': case u'5':
            o.buttons = Buttons(c.unicode() - u'0');
            // A digit turns stopping back on, so order matters: "-3" stops on Cancel, while "3-"
            // does not.
            o.cancelStops = true;
            break;
        case u'N': o.buttons = Buttons::Ok; break;
        case u'-': o.cancelStops = false; break;
        // The title keeps its original case, and any letters after T belong to it rather than
        // being parsed as options.
        case u'T': o.title = options.mid(i + 1); return o;
        default: break;
        }
    }
    return o;
}

} // namespace velmo
