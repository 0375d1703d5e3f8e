// Key sending by XTest: each character is looked up in the current layout and typed with the
// modifiers its level needs; characters the layout lacks go through a spare keycode that is
// mapped for the moment and restored afterwards.
#include <QHash>
#include <QVector>

#include "vk_table.h"
#include "x11_private.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

namespace velmo {

namespace {

// Clients read a changed key map when they handle the change notice; the old map may only
// come back once they have.
constexpr auto kRemapSettle = std::chrono::milliseconds(150);
constexpr auto kWaitSettle = std::chrono::milliseconds(100);

KeySym keysymOfChar(char32_t ch)
{
    switch (ch) {
    case U'\r':
    case U'\n': return XK_Return;
    case U'\t': return XK_Tab;
    case U'\b': return XK_BackSpace;
    case 27: return XK_Escape;
    default: break;
    }
    if ((ch >= 0x20 && ch < 0x7F) || (ch >= 0xA0 && ch <= 0xFF))
        return KeySym(ch);
    return KeySym(0x01000000 | ch);
}

// Legacy keysyms layouts use for characters outside Latin-1.
KeySym legacyKeysym(char32_t ch)
{
    switch (ch) {
    case 0x20AC: return XK_EuroSign;
    default: return NoSymbol;
    }
}

class Sender {
public:
    Sender(Display *dpy) : m_dpy(dpy)
    {
        XkbStateRec state{};
        XkbGetState(dpy, XkbUseCoreKbd, &state);
        m_group = state.group;
        m_xkb = XkbGetMap(dpy, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
        m_modmap = XGetModifierMapping(dpy);
    }

    ~Sender()
    {
        releaseAll();
        restoreSpares();
        if (m_modmap)
            XFreeModifiermap(m_modmap);
        if (m_xkb)
            XkbFreeKeyboard(m_xkb, 0, True);
        XSync(m_dpy, False);
    }

    bool ready() const { return m_xkb && m_modmap; }

    void down(KeyCode kc)
    {
        if (!kc)
            return;
        XTestFakeKeyEvent(m_dpy, kc, True, CurrentTime);
        m_held.append(kc);
    }

    void up(KeyCode kc)
    {
        const qsizetype at = m_held.lastIndexOf(kc);
        if (at < 0)
            return;
        m_held.remove(at);
        XTestFakeKeyEvent(m_dpy, kc, False, CurrentTime);
    }

    void tap(KeyCode kc, unsigned int mods)
    {
        QVector<KeyCode> extra;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(mods & (1u << bit)) || heldMask() & (1u << bit))
                continue;
            if (const KeyCode m = modifierKey(bit)) {
                down(m);
                extra.append(m);
            }
        }
        XTestFakeKeyEvent(m_dpy, kc, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, kc, False, CurrentTime);
        for (qsizetype i = extra.size(); i-- > 0;)
            up(extra[i]);
    }

    void typeKeysym(KeySym sym)
    {
        KeyCode kc = 0;
        unsigned int mods = 0;
        if (find(sym, kc, mods))
            tap(kc, mods);
        else
            typeThroughSpare(sym);
    }

    void typeChar(char32_t ch)
    {
        const KeySym sym = keysymOfChar(ch);
        KeyCode kc = 0;
        unsigned int mods = 0;
        const KeySym legacy = legacyKeysym(ch);
        if (find(sym, kc, mods) || (legacy != NoSymbol && find(legacy, kc, mods)))
            tap(kc, mods);
        else
            typeThroughSpare(sym);
    }

    KeyCode keycodeOf(KeySym sym) const { return XKeysymToKeycode(m_dpy, sym); }

private:
    unsigned int heldMask() const
    {
        unsigned int mask = 0;
        for (KeyCode kc : m_held) {
            for (int bit = 0; bit < 8; ++bit) {
                for (int i = 0; i < m_modmap->max_keypermod; ++i) {
                    if (m_modmap->modifiermap[bit * m_modmap->max_keypermod + i] == kc)
                        mask |= 1u << bit;
                }
            }
        }
        return mask;
    }

    KeyCode modifierKey(int bit) const
    {
        for (int i = 0; i < m_modmap->max_keypermod; ++i) {
            if (const KeyCode kc = m_modmap->modifiermap[bit * m_modmap->max_keypermod + i])
                return kc;
        }
        return 0;
    }

    // Finds the key and the modifiers that type sym in the current group.
    bool find(KeySym sym, KeyCode &found, unsigned int &mods) const
    {
        for (int kc = m_xkb->min_key_code; kc <= m_xkb->max_key_code; ++kc) {
            const int groups = XkbKeyNumGroups(m_xkb, kc);
            if (groups == 0)
                continue;
            const int group = m_group < groups ? m_group : 0;
            const int width = XkbKeyGroupWidth(m_xkb, kc, group);
            for (int level = 0; level < width; ++level) {
                if (XkbKeySymEntry(m_xkb, kc, level, group) != sym)
                    continue;
                unsigned int levelMods = 0;
                if (level > 0 && !modsForLevel(kc, group, level, levelMods))
                    continue;
                found = KeyCode(kc);
                mods = levelMods;
                return true;
            }
        }
        return false;
    }

    bool modsForLevel(int kc, int group, int level, unsigned int &mods) const
    {
        XkbKeyTypePtr type = XkbKeyKeyType(m_xkb, kc, group);
        bool found = false;
        for (int i = 0; i < type->map_count; ++i) {
            const XkbKTMapEntryRec &entry = type->map[i];
            if (!entry.active || entry.level != level)
                continue;
            // Caps Lock toggles; a level that needs it is reached another way or not at all.
            if (entry.mods.mask & LockMask)
                continue;
            if (!found || __builtin_popcount(entry.mods.mask) < __builtin_popcount(mods))
                mods = entry.mods.mask;
            found = true;
        }
        return found;
    }

    void typeThroughSpare(KeySym sym)
    {
        KeySym lower = sym, upper = sym;
        XConvertCase(sym, &lower, &upper);
        KeyCode kc = m_spareOf.value(sym, 0);
        if (!kc) {
            if (m_spares.isEmpty())
                collectSpares();
            if (m_nextSpare >= m_spares.size()) {
                // All spare keys are in use: let the receiver catch up, then start over.
                restoreSpares();
                m_nextSpare = 0;
            }
            if (m_nextSpare >= m_spares.size())
                return;
            kc = m_spares[m_nextSpare++];
            KeySym syms[2] = {lower, upper};
            XChangeKeyboardMapping(m_dpy, kc, 2, syms, 1);
            XSync(m_dpy, False);
            m_spareOf.insert(sym, kc);
            m_mapped.append(kc);
        }
        tap(kc, sym == upper && upper != lower ? ShiftMask : 0);
    }

    void collectSpares()
    {
        for (int kc = m_xkb->max_key_code; kc >= m_xkb->min_key_code && m_spares.size() < 8; --kc) {
            if (XkbKeyNumGroups(m_xkb, kc) == 0)
                m_spares.append(KeyCode(kc));
        }
        // A keyboard without unused keys lends its last key for the moment.
        if (m_spares.isEmpty())
            m_spares.append(KeyCode(m_xkb->max_key_code));
    }

    void restoreSpares()
    {
        if (m_mapped.isEmpty())
            return;
        XSync(m_dpy, False);
        std::this_thread::sleep_for(kRemapSettle);
        for (KeyCode kc : m_mapped) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(m_dpy, kc, 1, &none, 1);
        }
        XSync(m_dpy, False);
        m_mapped.clear();
        m_spareOf.clear();
    }

    void releaseAll()
    {
        while (!m_held.isEmpty())
            up(m_held.last());
    }

    Display *m_dpy;
    XkbDescPtr m_xkb = nullptr;
    XModifierKeymap *m_modmap = nullptr;
    int m_group = 0;
    QVector<KeyCode> m_held;
    QVector<KeyCode> m_spares;
    qsizetype m_nextSpare = 0;
    QVector<KeyCode> m_mapped;
    QHash<KeySym, KeyCode> m_spareOf;
};

KeySym modifierKeysym(int vk)
{
    switch (vk) {
    case 0x10: return XK_Shift_L;
    case 0x11: return XK_Control_L;
    case 0x12: return XK_Alt_L;
    default: return NoSymbol;
    }
}

} // namespace

bool X11Desktop::sendKeys(const QList<KeyEvent> &events, bool wait)
{
    {
        Sender sender(d->dpy);
        if (!sender.ready())
            return false;
        for (const KeyEvent &e : events) {
            switch (e.kind) {
            case KeyEvent::Down:
                sender.down(sender.keycodeOf(modifierKeysym(e.vk)));
                break;
            case KeyEvent::Up:
                sender.up(sender.keycodeOf(modifierKeysym(e.vk)));
                break;
            case KeyEvent::Type:
                if (e.vk) {
                    if (const KeySym sym = KeysymFromVk(e.vk))
                        sender.typeKeysym(sym);
                } else {
                    sender.typeChar(e.ch);
                }
                break;
            }
        }
    } // the sender releases what is still held and gives spare keys back
    XSync(d->dpy, False);
    if (wait)
        std::this_thread::sleep_for(kWaitSettle);
    return true;
}

} // namespace velmo
